/*
 * Holds the helpers and fixture that the widget tests share. FormTest::SetUp moves into its own
 * temporary folder and builds a fresh, shown TForm2, so any file the program writes lands there;
 * TearDown destroys the form before going back. The helpers find a bar's widgets by object name,
 * drive them with real mouse and key events, read the bars back into a Bars, and collect the tones
 * of one click on Button2. twinLines runs rndline in a forked process, so the value given to bs
 * there leaves this process's bs alone.
 */
#include "FormFixture.h"

#include "Beep.h"
#include "TApplication.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

// In the chord selectors' item order, so a selector's ItemIndex indexes this list.
const std::vector<std::string> chordNames = {
    "C",     "Cm",      "Db C#", "Dbm C#m", "D",     "Dm",      "Eb D#", "Ebm D#m",
    "E",     "Em",      "F",     "Fm",      "Gb F#", "Gbm F#m", "G",     "Gm",
    "Ab G#", "Abm G#m", "A",     "Am",      "Bb A#", "Bbm A#m", "B",     "Bm",
};

std::ostream& operator<<(std::ostream& out, const Bars& bars) {
    for (size_t i = 0; i < bars.lines.size(); i++)
        out << "\n  bar " << i + 1 << ": \"" << bars.lines[i] << "\" chord " << bars.chords[i]
            << " \"" << bars.chordTexts[i] << '"';
    return out;
}

std::vector<Tone> countInThen(unsigned milliseconds, const std::vector<unsigned>& pieces,
                              int passes) {
    // Four 349 Hz tones come first; countInThen(1000, {523}, 1), for example, gives five tones of
    // 1000 ms each.
    std::vector<Tone> tones(4, Tone{349, milliseconds});
    for (int pass = 0; pass < passes; pass++)
        for (unsigned frequency : pieces)
            tones.push_back({frequency, milliseconds});
    return tones;
}

std::vector<std::string> twinLines(int mode, const std::vector<int>& chords) {
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe for the twin";
        return {};
    }
    // Flushing first keeps output buffered before the fork from being written by both processes.
    std::fflush(nullptr);
    const pid_t twin = fork();
    if (twin == 0) {
        close(ends[0]);
        bs = mode;
        std::string out;
        for (int chord : chords)
            out += rndline(chord).toUtf8() + '\n';
        for (size_t written = 0; written < out.size();) {
            const ssize_t n = write(ends[1], out.data() + written, out.size() - written);
            if (n <= 0)
                _exit(1);
            written += size_t(n);
        }
        // _exit skips the exit handlers, which belong to the parent.
        _exit(0);
    }
    // With its own write end closed, the parent's read loop ends once the child has exited.
    close(ends[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    close(ends[0]);
    int status = -1;
    if (twin < 0 || waitpid(twin, &status, 0) != twin || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the twin process failed";
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    EXPECT_EQ(lines.size(), chords.size());
    return lines;
}

void FormTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    previousFolder_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    rebuildForm();
}

void FormTest::TearDown() {
    form.reset();
    QDir::setCurrent(previousFolder_);
}

void FormTest::rebuildForm() {
    form.reset();
    form = std::make_unique<TForm2>(Application);
    form->show();
    // Waiting for exposure lets the mouse and key events that follow reach a mapped window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

TCheckBox* FormTest::checkBox(int bar) const {
    return form->findChild<TCheckBox*>(QStringLiteral("CheckBox%1").arg(bar));
}

TComboBox* FormTest::chordSelector(int bar) const {
    return form->findChild<TComboBox*>(QStringLiteral("ComboBox%1").arg(bar));
}

TEdit* FormTest::lineBox(int bar) const {
    return form->findChild<TEdit*>(QStringLiteral("Edit%1").arg(bar));
}

void FormTest::click(TButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void FormTest::pick(TComboBox* box, int index) {
    QSignalSpy picks(box, &QComboBox::activated);
    box->showPopup();
    QAbstractItemView* list = box->view();
    const QModelIndex item = list->model()->index(index, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(item);
    // Clicking the item in the open list is a user pick, so it raises activated, which a
    // programmatic index change would not.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    ASSERT_EQ(picks.count(), 1) << "no pick of item " << index << " in "
                                << box->objectName().toStdString();
    EXPECT_EQ(picks.first().first().toInt(), index);
    EXPECT_FALSE(list->isVisible()) << "the list is still open";
}

void FormTest::typeInto(QWidget* box, const QString& text) {
    QWidget* target = box;
    // An editable combo box takes typed text in its line edit; any other target must itself be a
    // QLineEdit for the check below.
    if (auto* combo = qobject_cast<QComboBox*>(box))
        target = combo->lineEdit();
    // Select-all then Delete empties the box first, so the typed text replaces what was there.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
    EXPECT_EQ(qobject_cast<QLineEdit*>(target)->text(), text);
}

void FormTest::toggle(TCheckBox* box) {
    QTest::keyClick(box, Qt::Key_Space);
}

Bars FormTest::bars() const {
    Bars bars;
    for (int bar = 1; bar <= 16; bar++) {
        bars.lines.push_back(lineBox(bar)->Text().toUtf8());
        bars.chords.push_back(chordSelector(bar)->ItemIndex());
        bars.chordTexts.push_back(chordSelector(bar)->currentText().toStdString());
    }
    return bars;
}

std::vector<Tone> FormTest::play() {
    // Only the tones of this one click are returned.
    sounded.tones.clear();
    click(form->Button2);
    return sounded.tones;
}
