/*
 * Reports in a small dialog whether the download page names a version above the one compiled in.
 * The constructor builds the widgets, makes the label a clickable rich-text field and then calls
 * check(), which does the rest in one pass: find curl, fetch the page, pick out a version number,
 * compare it and write label and title. An empty version string is the one sign of failure, so a
 * missing curl, a failed fetch and a page without a match end in the same error text.
 */
#include "CheckUpdateDialog.h"
#include "SuiteConfig.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVersionNumber>

namespace {
const QVersionNumber kRunningVersion(VAPOMON_VERSION_MAJOR, VAPOMON_VERSION_MINOR,
                                     VAPOMON_VERSION_PATCH);
// Serves twice: in milliseconds for the wait on the process, and divided down to whole seconds for
// curl's own limit, 3000 / 1000 = 3. A value such as 3500 would still give curl 3.
constexpr int kFetchWaitMs = 3000;
// The download page is a few kilobytes; a larger answer is not it.
constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;
} // namespace

const char CheckUpdateDialog::kDownloadPage[] = "https://www.velmora.com/software-downloads";

struct CheckUpdateDialogForm
{
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *statusLabel = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    // Everything made here gets the dialog as its parent, so Qt deletes it and the form's pointers
    // own nothing.
    void setupUi(QDialog *dialog)
    {
        dialog->setObjectName(QStringLiteral("CheckUpdateDialog"));
        dialog->resize(253, 119);
        dialog->setWindowTitle(QObject::tr("Check for Updates"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        statusLabel = new QLabel(QObject::tr("Checking..."), dialog);
        statusLabel->setObjectName(QStringLiteral("statusLabel"));
        // Without wrapping, the label is as wide as its longest line, which adjustSize() relies on
        // after the result is set.
        statusLabel->setWordWrap(false);
        statusLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        verticalLayout->addWidget(statusLabel);
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        verticalLayout->addWidget(buttonBox);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
};

CheckUpdateDialog::CheckUpdateDialog(QWidget *parent, const QString &pageAddress)
    : QDialog(parent)
    , m_ui(std::make_unique<CheckUpdateDialogForm>())
    , m_pageAddress(pageAddress)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Set explicitly because the results carry line breaks and links as markup; whatever is
    // inserted into them must therefore be escaped or built from numbers.
    m_ui->statusLabel->setTextFormat(Qt::RichText);
    m_ui->statusLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_ui->statusLabel->setOpenExternalLinks(true);
    m_ui->statusLabel->setText(tr("Checking for software updates..."));
    check();
}

// Defaulted here because the unique_ptr needs the complete CheckUpdateDialogForm to delete it, and
// the header only declares that type.
CheckUpdateDialog::~CheckUpdateDialog() = default;

// Blocks the calling thread while curl runs, so the program's windows do not react until the wait
// ends.
void CheckUpdateDialog::check()
{
    QString available;
    // Resolved here rather than by QProcess, so the log says which program ran;
    // without one the result shows at once.
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        qWarning().noquote() << "curl error: no curl on the program search path";
    } else {
        qInfo().noquote() << "Checking for updates with" << curl;
        QProcess process;
        // This only logs. A curl that cannot start leaves the output empty, and the empty version
        // below then selects the error text.
        QObject::connect(&process, &QProcess::errorOccurred, [](QProcess::ProcessError error) {
            qWarning().noquote() << "curl error: " + QString::number(int(error));
        });
        // The address is one argument of its own, never a shell word; the
        // page is only read from standard output.
        const QStringList arguments{QStringLiteral("--silent"),
                                    QStringLiteral("--location"),
                                    QStringLiteral("--proto"),
                                    QStringLiteral("=http,https"),
                                    QStringLiteral("--proto-redir"),
                                    QStringLiteral("=http,https"),
                                    QStringLiteral("--max-time"),
                                    QString::number(kFetchWaitMs / 1000),
                                    QStringLiteral("--max-filesize"),
                                    QString::number(kMaxPageBytes),
                                    QStringLiteral("--url"),
                                    m_pageAddress};
        process.start(curl, arguments, QIODevice::ReadWrite);
        process.waitForFinished(kFetchWaitMs);
        // Read whether or not the wait ran out: output that arrived in time is still searched, and
        // a part of the page is enough if it holds the version.
        const QString page = QString::fromUtf8(process.read(kMaxPageBytes));
        // The shortest run after the name, so "Vapomon-14.4.2" reads 14.4.2.
        static const QRegularExpression pattern(
            QStringLiteral("Vapomon\\S+?(\\d+\\.\\d+\\.\\d+)"));
        // The first match on the page counts, not the highest. A greedy run would take "-1" from
        // "Vapomon-14.4.2" and leave 4.4.2. Without a match the capture is empty.
        available = pattern.match(page).captured(1);
        // The process ends with this scope, a download still running with it.
    }

    QString message;
    QString title;
    const QVersionNumber version = QVersionNumber::fromString(available);
    if (available.isEmpty() || version.isNull()) {
        // The address is escaped because it stands inside a quoted href, where a quote or an
        // ampersand would break the link.
        message = tr("Failed to get update information. Please check your connection to "
                     "<a href=\"%1\">KVB website</a>.")
                      .arg(m_pageAddress.toHtmlEscaped());
        title = tr("Error");
    } else {
        // Only the parsed number goes back into the label, never page text.
        message = tr("Current version = %1<br>").arg(kRunningVersion.toString())
                  + tr("Available version = %1<br><br>").arg(version.toString());
        // The comparison goes number by number, not by text: 14.10.0 is newer than 14.9.3. An
        // equal or older version on the page counts as no new version.
        if (version > kRunningVersion) {
            message += tr("Download new version on <a href=\"%1\">KVB download page</a>")
                           .arg(m_pageAddress.toHtmlEscaped());
            title = tr("New version available");
        } else {
            message += tr("You are using the latest version.");
            title = tr("No new version");
        }
    }
    m_ui->statusLabel->setText(message);
    setWindowTitle(title);
    adjustSize();
}
