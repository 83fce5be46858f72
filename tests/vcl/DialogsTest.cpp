#include "DialogRecorder.h"
#include "Exception.h"
#include "TApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(DialogsTest, ShowMessageAndShowExceptionGoThroughThePresenter) {
    DialogRecorder dialogs;
    ShowMessage("Save OK!");
    EConvertError error("'x' is not an integer");
    Application->ShowException(&error);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.shown[0].text, "Save OK!");
    EXPECT_EQ(dialogs.shown[1].kind, DialogKind::Exception);
    EXPECT_EQ(dialogs.shown[1].text, "'x' is not an integer");
}

struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
};

// Shows a real, modal box and reads it before closing it.
BoxSeen showAndClose(const std::function<void()>& show) {
    BoxSeen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->icon(), box->windowTitle(), box->text()};
        box->accept();
    });
    show();
    return seen;
}

TEST(DialogsTest, RealBoxesCarryTheProgramsNameAndTheirKindsIcon) {
    BoxSeen message = showAndClose([] { ShowMessage("Load OK!"); });
    EXPECT_EQ(message.icon, QMessageBox::Information);
    EXPECT_EQ(message.caption, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(message.text, "Load OK!");

    Exception empty{UnicodeString()};
    BoxSeen error = showAndClose([&] { Application->ShowException(&empty); });
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_FALSE(error.text.isEmpty()) << "an empty message still says something went wrong";
}

} // namespace
