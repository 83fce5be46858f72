/*
 * Checks forms built from form files: a bound event calls the form's slot, and an event bound to a
 * handler the form lacks makes the constructor throw an Exception naming that handler and its
 * control, whatever the logging rules. A failed build also leaves Qt's message handler as it was.
 * The ApplicationTest cases check that TApplication owns forms made with CreateForm and that Run
 * shows the main form until it closes.
 */
#include "Exception.h"
#include "TApplication.h"
#include "TestForms.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(FormTest, BoundEventsReachTheFormsHandlers) {
    TBoundForm form(nullptr);
    EXPECT_EQ(form.parent(), nullptr);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    form.ComboBox1->addItem("C");
    form.ComboBox1->addItem("Cm");
    // Adding to an empty combo box selects the first item; Down moves to the second, which must
    // raise the form's select event exactly once.
    QTest::keyClick(form.ComboBox1, Qt::Key_Down);
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.selects, 1);
}

struct FilterRules {
    const char* name;
    const char* rules;
};

// Whatever the logging rules say, a handler that is not found stops the build.
class UnboundFormTest : public testing::TestWithParam<FilterRules> {
protected:
    // The rules are in force while the form is built, so each of the three instances builds under
    // different filters; TearDown clears them for later tests.
    void SetUp() override { QLoggingCategory::setFilterRules(GetParam().rules); }
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

TEST_P(UnboundFormTest, MissingHandlerFailsTheBuildNamingIt) {
    try {
        TUnboundForm form(nullptr);
        FAIL() << "the form was built with an unbound event";
    } catch (const Exception& e) {
        const QString message = e.Message.qstring();
        EXPECT_TRUE(message.contains("Button2Clik(TObject*)")) << e.what();
        EXPECT_TRUE(message.contains("'Button2'")) << e.what();
        // Button1Click exists on the form, so only the missing handler may be named.
        EXPECT_FALSE(message.contains("Button1Click")) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    LoggingRules, UnboundFormTest,
    testing::Values(FilterRules{"None", ""},
                    FilterRules{"ConnectWarningsOff", "qt.core.qobject.connect.warning=false"},
                    FilterRules{"AllOff", "*=false"}),
    [](const testing::TestParamInfo<FilterRules>& info) { return info.param.name; });

QStringList warningsSeen;
void recordWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    warningsSeen.append(message);
}

TEST(FormTest, QtsMessagesGoWhereTheyWentBeforeAFailedBuild) {
    warningsSeen.clear();
    // The previous handler is put back before any check, so failures report through it as usual.
    QtMessageHandler before = qInstallMessageHandler(recordWarning);
    EXPECT_THROW(TUnboundForm form(nullptr), Exception);
    QObject a, b;
    // A deliberate bad string-based connect after the failed build must give exactly one warning,
    // showing that messages still reach the handler installed here.
    QObject::connect(&a, SIGNAL(destroyed()), &b, SLOT(noSuchSlot()));
    qInstallMessageHandler(before);
    EXPECT_EQ(warningsSeen.filter("noSuchSlot").size(), 1) << warningsSeen.join('\n').toStdString();
    EXPECT_TRUE(warningsSeen.filter("Button2Clik").isEmpty())
        << "the build's own failure is its exception";
}

TEST(ApplicationTest, CreateFormKeepsTheFormUntilTheApplicationGoes) {
    QPointer<TBoundForm> kept;
    {
        TApplication application;
        TBoundForm* form = nullptr;
        application.CreateForm(&form);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isWindow());
        // QPointer turns null once the form is deleted, which the check after the scope relies on.
        kept = form;
    }
    EXPECT_TRUE(kept.isNull());
}

TEST(ApplicationTest, FailedCreateFormStoresNothing) {
    TApplication application;
    TUnboundForm* form = nullptr;
    EXPECT_THROW(application.CreateForm(&form), Exception);
    EXPECT_EQ(form, nullptr);
}

TEST(ApplicationTest, RunShowsTheMainFormAndReturnsWhenItCloses) {
    TApplication application;
    TBoundForm* form = nullptr;
    application.CreateForm(&form);
    bool wasVisible = false;
    // The form is the timer's context, so the lambda only runs while the form lives; closing it is
    // what ends Run.
    QTimer::singleShot(0, form, [&] {
        wasVisible = form->isVisible();
        form->close();
    });
    application.Run();
    EXPECT_TRUE(wasVisible);
}

} // namespace
