#pragma once
#include "Exception.h"
#include "TForm.h"

#include <QObject>

#include <memory>
#include <vector>

// The program's application: it makes and owns the forms and runs the event
// loop. main() makes the one instance, after the QApplication, and points
// Application at it before the program's entry point runs.
class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication() = default;
    ~TApplication() override;

    void Initialize() {}
    // Here the main window always stands on the task bar; the setting changes nothing.
    bool MainFormOnTaskBar = false;

    // Makes a TFormClass owned by this application and stores it in
    // *reference; the first form made becomes the main form. An exception
    // from the form's constructor leaves *reference untouched.
    template <class TFormClass> void CreateForm(TFormClass** reference) {
        auto* form = new TFormClass(this);
        adoptForm(form);
        *reference = form;
    }

    // Shows the main form and runs the event loop until it is closed.
    void Run();

    // Shows the exception's message in an error box.
    void ShowException(Exception* e);

private:
    void adoptForm(TForm* form);

    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;
