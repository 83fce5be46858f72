/*
 * Checks how ShowMessage and Application->ShowException reach the user: first through a
 * DialogRecorder that lists each request as a kind and a text, then as real modal QMessageBoxes.
 * For a real box, a zero-delay timer is queued before the call that opens it. The timer then runs
 * inside the box's own modal loop, reads the box and accepts it, so the blocking call returns and
 * the test can check what was read.
 */
#include "Recorders.h"
#include "Exception.h"
#include "TApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(DialogsTest, ShowMessageAndShowExceptionGoThroughThePresenter) {
    DialogRecorder dialogs;
    ShowMessage("Save OK!");
    EConvertError error("'x' is not an integer");
    Application->ShowException(&error);
    // The recorder keeps requests in call order, so index 0 is the message and index 1 the
    // exception.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.shown[0].text, "Save OK!");
    EXPECT_EQ(dialogs.shown[1].kind, DialogKind::Exception);
    EXPECT_EQ(dialogs.shown[1].text, "'x' is not an integer");
}

// Holds what showAndClose read from a box; the defaults remain when no modal box was open as the
// timer fired.
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
};

// Shows a real, modal box and reads it before closing it.
BoxSeen showAndClose(const std::function<void()>& show) {
    BoxSeen seen;
    QTimer::singleShot(0, [&] {
        // The timer fires only once the box's modal loop spins, so the active modal widget is the
        // box that show() opened.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->icon(), box->windowTitle(), box->text()};
        // Accepting ends the modal loop, which is what lets show() return.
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

    // An exception whose message is empty: its box must still carry some text.
    Exception empty{UnicodeString()};
    BoxSeen error = showAndClose([&] { Application->ShowException(&empty); });
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_FALSE(error.text.isEmpty()) << "an empty message still says something went wrong";
}

TEST(DialogsTest, ALongMessageWrapsAndTheBoxStaysOnTheScreen) {
    // Each part is 5 + 250 = 255 characters; 33 parts make 8415, cut back to 8192 below.
    const QString folder = "/tmp/" + QString(250, u'f');
    QString deep; // a path of 8192 characters
    while (deep.size() < 8192)
        deep += folder;
    deep.truncate(8192);
    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"a name of 256 characters", QString(256, u'n')},
        {"a path of 8192 characters", deep},
        {"words", QString("word ").repeated(400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = "Cannot open file \"" + c.name + "\": File name too long.";
        QRect box, ok, screen;
        QString shown, details;
        // Records the frame, the Ok button in global coordinates and the screen's free area before
        // accepting, so all three can be compared once ShowMessage returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            box = dialog->frameGeometry();
            const QWidget* button = dialog->button(QMessageBox::Ok);
            ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            screen = dialog->screen()->availableGeometry();
            shown = dialog->text();
            details = dialog->detailedText();
            dialog->accept();
        });
        ShowMessage(UnicodeString(text));
        // An empty screen rectangle means the timer found no modal box, and the checks below would
        // mean nothing.
        ASSERT_FALSE(screen.isEmpty()) << "no box was shown";
        EXPECT_TRUE(screen.contains(box))
            << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        EXPECT_TRUE(screen.contains(ok));
        // Nothing is lost: the box shows the text with line breaks put in, or
        // where even that would not fit, its start and end, and the whole of
        // it in the details.
        auto squeezed = [](QString text) { return text.remove(u'\n').remove(u' '); };
        // Without details the whole text must be in the box; squeezing drops the breaks and spaces
        // that wrapping may add or move.
        if (details.isEmpty()) {
            EXPECT_EQ(squeezed(shown), squeezed(text)) << shown.toStdString();
        } else {
            EXPECT_EQ(details, text);
            EXPECT_TRUE(squeezed(shown).startsWith(squeezed(text.left(40)))) << shown.toStdString();
            EXPECT_TRUE(squeezed(shown).endsWith(squeezed(text.right(40)))) << shown.toStdString();
        }
    }
}

} // namespace
