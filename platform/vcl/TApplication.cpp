#include "TApplication.h"

#include "Dialogs.h"

#include <QApplication>

TApplication* Application = nullptr;

TApplication::~TApplication() {
    // Later forms may refer to earlier ones; free them newest first.
    while (!forms_.empty())
        forms_.pop_back();
}

void TApplication::adoptForm(TForm* form) {
    std::unique_ptr<TForm> owned(form);
    forms_.push_back(std::move(owned));
}

void TApplication::Run() {
    if (forms_.empty())
        return;
    forms_.front()->show();
    // Qt ends the loop once the last window is closed; the main form is the only one.
    QApplication::exec();
}

void TApplication::ShowException(Exception* e) {
    PresentDialog(DialogKind::Exception, e->Message);
}
