#include "TForm.h"

#include "Exception.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QThread>

namespace {

// Qt reports a failed string-based connect only as a warning in this category,
// worded "QObject::connect: ...". Nothing else tells of it, so this check rests
// on that text and category: after a Qt upgrade, FormTest's unbound form shows
// at once whether they still hold.
constexpr char connectCategory[] = "qt.core.qobject.connect";
constexpr QLatin1StringView connectPrefix("QObject::connect:");

QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
QStringList* failedBindings = nullptr;
QThread* buildingThread = nullptr;

void collectConnectWarnings(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (QThread::currentThread() == buildingThread && message.startsWith(connectPrefix)) {
        failedBindings->append(message.mid(connectPrefix.size()).simplified());
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Logging rules such as QT_LOGGING_RULES="*=false" must not hide a failed binding.
void keepConnectWarnings(QLoggingCategory* category) {
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), connectCategory) == 0)
        category->setEnabled(QtWarningMsg, true);
}

// Listens for failed connections while it lives; Qt's own handler and filter
// come back however the build ends.
class BindingWatch {
public:
    explicit BindingWatch(QStringList& failures) {
        failedBindings = &failures;
        buildingThread = QThread::currentThread();
        previousHandler = qInstallMessageHandler(collectConnectWarnings);
        previousFilter = QLoggingCategory::installFilter(keepConnectWarnings);
    }
    ~BindingWatch() {
        QLoggingCategory::installFilter(previousFilter);
        qInstallMessageHandler(previousHandler);
        failedBindings = nullptr;
        buildingThread = nullptr;
    }
    BindingWatch(const BindingWatch&) = delete;
    BindingWatch& operator=(const BindingWatch&) = delete;
};

} // namespace

TForm::TForm(TComponent* /*Owner*/) : QWidget(nullptr) {}

void TForm::BuildFromResource(const std::function<void()>& setupUi) {
    QStringList failures;
    {
        BindingWatch watch(failures);
        setupUi();
    }
    if (!failures.isEmpty())
        throw Exception(UnicodeString(QStringLiteral("The window %1 could not bind its events: %2")
                                          .arg(objectName(), failures.join(u' '))));
}
