#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

DialogPresenter& presenter() {
    static DialogPresenter current;
    return current;
}

void showMessageBox(DialogKind kind, const UnicodeString& text) {
    QString shown = text.qstring();
    if (kind == DialogKind::Exception && shown.isEmpty())
        shown = QStringLiteral("An unexpected error occurred.");
    QMessageBox box(kind == DialogKind::Exception ? QMessageBox::Critical
                                                  : QMessageBox::Information,
                    QGuiApplication::applicationDisplayName(), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace

void ShowMessage(const UnicodeString& text) {
    PresentDialog(DialogKind::Message, text);
}

void SetDialogPresenter(DialogPresenter presenter_) {
    presenter() = std::move(presenter_);
}

void PresentDialog(DialogKind kind, const UnicodeString& text) {
    if (presenter())
        presenter()(kind, text);
    else
        showMessageBox(kind, text);
}
