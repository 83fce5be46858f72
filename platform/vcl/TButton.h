#pragma once
#include "TObject.h"

#include <QPushButton>

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);

signals:
    // The user pressed the button.
    void OnClick(TObject* Sender);
};
