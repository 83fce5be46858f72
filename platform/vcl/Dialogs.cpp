#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>

namespace {

DialogPresenter& presenter() {
    static DialogPresenter current;
    return current;
}

// The text broken into lines of at most `width` pixels: between words where
// it can be, anywhere where a word (a long file name) is wider than a line.
QStringList wrapped(const QString& text, const QFont& font, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.endsWith(u' ')) // the space a line was broken at
                piece.chop(1);
            lines += piece;
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines += QString();
    }
    return lines;
}

// QMessageBox breaks a text only between words and grows with it past the
// screen's edges, so a long name would push the box and its button out of
// sight. The text is broken here to a width the box keeps; lines beyond what
// the screen can show are left out from the middle, where a long name's
// inner folders are, so that its start and the reason at the end stay; the
// whole text is then under "Show Details...".
void fitText(QMessageBox& box, const QString& text) {
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Within QMessageBox's own limit for unwrapped text, less icon and margins.
    const int width = qMin(room.width() / 2, 500) - 100;
    QStringList lines = wrapped(text, box.font(), width);
    const int fitting = qMax(3, (room.height() - 200) / QFontMetrics(box.font()).lineSpacing());
    if (lines.size() > fitting) {
        const int head = fitting / 2;
        const int tail = fitting - head - 1;
        lines = lines.mid(0, head) + QStringList(QStringLiteral("\u2026")) +
                lines.mid(lines.size() - tail);
        box.setDetailedText(text);
    }
    box.setText(lines.join(u'\n'));
}

void showMessageBox(DialogKind kind, const UnicodeString& text) {
    QString shown = text.qstring();
    if (kind == DialogKind::Exception && shown.isEmpty())
        shown = QStringLiteral("An unexpected error occurred.");
    QMessageBox box(kind == DialogKind::Exception ? QMessageBox::Critical
                                                  : QMessageBox::Information,
                    QGuiApplication::applicationDisplayName(), QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    fitText(box, shown);
    box.setDefaultButton(QMessageBox::Ok);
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
