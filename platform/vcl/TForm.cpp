#include "TForm.h"

#include "Exception.h"
#include "TLabel.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QThread>

#include <algorithm>

namespace {

// Qt reports a failed string-based connect only as a warning in this category.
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
    // Labels grow to fit their caption, so a wider stand-in for the form's
    // font never clips it; their place stays as the form file sets it.
    for (TLabel* label : findChildren<TLabel*>())
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    if (!failures.isEmpty())
        throw Exception(UnicodeString(QStringLiteral("The window %1 could not bind its events: %2")
                                          .arg(objectName(), failures.join(u' '))));
}
