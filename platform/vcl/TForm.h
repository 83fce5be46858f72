#pragma once
#include "TObject.h"

#include <QWidget>

#include <functional>

// A top-level window built from a Qt Designer form. The owner is not its Qt
// parent, so the window stays a window of its own; whoever makes the form
// frees it (TApplication::CreateForm keeps the forms it makes).
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(TComponent* Owner);

protected:
    // Runs uic's setupUi and throws an Exception naming every event binding
    // of the form that could not be made (a handler or event that does not
    // exist), instead of leaving that event silently unbound.
    void BuildFromResource(const std::function<void()>& setupUi);
};
