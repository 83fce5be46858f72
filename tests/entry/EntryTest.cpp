// wWinMain's guard: what leaves the start-up is shown once, and the program
// still ends with 0.
#include "Entry.h"
#include "Exception.h"
#include "FormDouble.h"
#include "Recorders.h"
#include "TApplication.h"
#include "TButton.h"
#include "brisvale00.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class EntryTest : public testing::Test {
protected:
    // Each run gets an application of its own, as each start of the program does.
    void SetUp() override {
        Application = &application;
        Form2 = nullptr;
    }
    void TearDown() override {
        whileTheWindowIsMade = {};
        Application = nullptr;
    }

    static int runProgram() {
        wchar_t noCommandLine[] = L"";
        return wWinMain(nullptr, nullptr, noCommandLine, 1);
    }

    TApplication application;
    DialogRecorder dialogs;
    std::vector<Shown>& shown = dialogs.shown;
};

} // namespace

TEST_F(EntryTest, AFailureWhileTheWindowIsMadeIsShownAndTheProgramEndsWithZero) {
    const struct {
        const char* what;
        std::function<void()> fail;
        std::string message;
    } cases[] = {
        {"Exception", [] { throw Exception("The window could not be made."); },
         "The window could not be made."},
        {"a descendant of Exception", [] { throw EFOpenError("Cannot open file \"x\"."); },
         "Cannot open file \"x\"."},
        {"a standard exception", [] { throw std::runtime_error("not an Exception"); }, ""},
        {"exhausted memory", [] { throw std::bad_alloc(); }, ""},
        {"an int", [] { throw 42; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        whileTheWindowIsMade = [&](TForm2&) { c.fail(); };
        shown.clear();
        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(shown, (std::vector<Shown>{{DialogKind::Exception, c.message}}));
        EXPECT_EQ(Form2, nullptr);
    }
}

TEST_F(EntryTest, ClosingTheWindowEndsTheProgramWithZero) {
    whileTheWindowIsMade = [](TForm2& window) {
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    };
    EXPECT_EQ(runProgram(), 0);
    EXPECT_NE(Form2, nullptr);
    EXPECT_TRUE(shown.empty());
}

// The failure is shown where the click is dispatched, never again by the
// guard, and the close that follows it still ends the loop.
TEST_F(EntryTest, AHandlerFailureIsShownOnceAndTheLoopGoesOn) {
    whileTheWindowIsMade = [](TForm2& window) {
        auto* button = new TButton(&window);
        QObject::connect(button, &TButton::OnClick, [] { throw Exception("The handler failed."); });
        QTimer::singleShot(0, button, [button] { button->click(); });
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    };
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(shown, (std::vector<Shown>{{DialogKind::Exception, "The handler failed."}}));
}
