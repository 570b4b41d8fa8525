/*
 * Builds the About dialog in two stages. AboutDialogForm::setupUi() creates the widgets, layouts
 * and button connections, then the constructor fills in the version, build date, credits, file
 * links and images. The form must be set up first, because everything after it works through the
 * form's pointers. The size is fitted last, when the contents are known.
 */
#include "AboutDialog.h"
#include "SuiteConfig.h"

#include "foundation/ArgvParser.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SuiteFiles.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char kQwtAddress[] = "https://qwt.sourceforge.io";
// Pasted into the anchor tag as it stands, so it has to be a complete attribute with its own
// quotes.
const char kLinkStyle[] = "style=\"color:#444444;\"";

// The compiler's date with its padding blank removed: "Dec 2 2026".
QString buildDate()
{
    // The date is that of compiling this source file, so a build that does not recompile it keeps
    // showing the earlier date.
    return QString::fromLatin1(__DATE__).simplified();
}

QString linkText(const QString &filePath, const QString &caption)
{
    // The link needs a URL: in a bare Windows path the drive letter would read as a scheme.
    const QString target = QUrl::fromLocalFile(filePath).toString();
    // The three texts go in with a single arg() call, so a "%2" or "%3" inside a path is not
    // mistaken for a place marker, as it could be with chained calls. The caption is inserted as
    // rich text.
    return QStringLiteral("<a href=\"%1\" %2>%3</a>")
        .arg(target, QString::fromLatin1(kLinkStyle), caption);
}

// A link to a file shipped with the suite, hidden when this installation has
// no such file: a link into nothing only opens an error of the desktop.
void showFileLink(QLabel *label, const QString &relativePath, const QString &caption)
{
    const QString path = SuiteFiles::dataFile(relativePath);
    label->setText(linkText(path, caption));
    // The label must already have a parent, since showing a parentless label would open it as a
    // window of its own. An explicit hide also persists when the dialog is shown later.
    label->setVisible(QFileInfo::exists(path));
}

QLabel *linkLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Makes the label open a clicked link itself through the desktop instead of emitting
    // linkActivated().
    label->setOpenExternalLinks(true);
    return label;
}
} // namespace

// Holds plain pointers that are null until setupUi() has run. The dialog owns the widgets and
// layouts through Qt's parent chain, so destroying this struct deletes none of them.
struct AboutDialogForm
{
    QVBoxLayout *verticalLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QFrame *kvbTitleFrame = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *kvbTitle = nullptr;
    QLabel *icon = nullptr;
    QLabel *version = nullptr;
    QLabel *builtDate = nullptr;
    QLabel *credits = nullptr;
    QLabel *rights = nullptr;
    QHBoxLayout *linksLayout = nullptr;
    QLabel *releaseNotes = nullptr;
    QLabel *license = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    void setupUi(QDialog *dialog)
    {
        dialog->setObjectName(QStringLiteral("AboutDialog"));
        dialog->resize(390, 375);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // Created without a parent; it joins the dialog when verticalLayout takes it in further
        // down.
        gridLayout = new QGridLayout;
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        kvbTitleFrame = new QFrame(dialog);
        // The style sheet set in the constructor selects the frame by this object name, so the two
        // must be renamed together.
        kvbTitleFrame->setObjectName(QStringLiteral("kvbTitleFrame"));
        kvbTitleFrame->setFrameShape(QFrame::Box);
        kvbTitleFrame->setFrameShadow(QFrame::Plain);
        kvbTitleFrame->setLineWidth(0);
        horizontalLayout = new QHBoxLayout(kvbTitleFrame);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // Starts from the margins in force so that only the bottom one changes.
        QMargins margins = horizontalLayout->contentsMargins();
        margins.setBottom(15);
        horizontalLayout->setContentsMargins(margins);
        kvbTitle = new QLabel(kvbTitleFrame);
        kvbTitle->setObjectName(QStringLiteral("kvbTitle"));
        horizontalLayout->addWidget(kvbTitle, 0, Qt::AlignHCenter);
        gridLayout->addWidget(kvbTitleFrame, 0, 0, 1, 2);

        icon = new QLabel(dialog);
        icon->setObjectName(QStringLiteral("icon"));
        gridLayout->addWidget(icon, 1, 0);
        version = new QLabel(dialog);
        version->setObjectName(QStringLiteral("version"));
        QFont bold = version->font();
        bold.setWeight(QFont::Bold);
        version->setFont(bold);
        gridLayout->addWidget(version, 1, 1);
        builtDate = new QLabel(dialog);
        builtDate->setObjectName(QStringLiteral("builtDate"));
        gridLayout->addWidget(builtDate, 2, 1);
        credits = new QLabel(dialog);
        credits->setObjectName(QStringLiteral("credits"));
        gridLayout->addWidget(credits, 3, 1);
        rights = new QLabel(dialog);
        rights->setObjectName(QStringLiteral("rights"));
        gridLayout->addWidget(rights, 4, 1);

        linksLayout = new QHBoxLayout;
        linksLayout->setObjectName(QStringLiteral("linksLayout"));
        linksLayout->setSpacing(10);
        releaseNotes = linkLabel(QStringLiteral("releaseNotes"), QString(), dialog);
        license = linkLabel(QStringLiteral("license"), QString(), dialog);
        linksLayout->addWidget(releaseNotes);
        linksLayout->addWidget(license);
        // Takes up the spare width, which keeps the links at the left even when one of them is
        // hidden.
        linksLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        gridLayout->addLayout(linksLayout, 5, 1);
        // Spans rows 2 to 5 of the icon's column and absorbs spare height there.
        gridLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2,
                            0, 4, 1);
        verticalLayout->addLayout(gridLayout);

        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        verticalLayout->addWidget(buttonBox);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
};

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<AboutDialogForm>())
{
    m_ui->setupUi(this);
    setWindowTitle(tr("About ") + applicationTitle());

    // The inner call joins the two parts of the name, the outer one adds the version.
    // VAPOMON_VERSION must expand to a string literal, because QStringLiteral accepts nothing
    // else.
    QString versionLine = QStringLiteral("%1 %2").arg(
        QStringLiteral("%1 %2").arg(QStringLiteral("KVB"), QStringLiteral("Vapomon")),
        QStringLiteral(VAPOMON_VERSION));
    if (ArgvParser::isHyv())
        versionLine += tr(" (Hyvmon mode)");
    m_ui->version->setText(versionLine);
    m_ui->builtDate->setText(tr("Built on %1").arg(buildDate()));

    // The Qt the program runs with, and only what this build links.
    m_ui->credits->setText(
        tr("Based on Qt %1 (licensed under LGPLv3)\n").arg(QString::fromLatin1(qVersion()))
        + tr("Based in part on the work of the Qwt project (%1)")
              .arg(QString::fromLatin1(kQwtAddress)));
    m_ui->rights->setText(QStringLiteral("%1 %2.\n").arg(tr("Copyright (c) Velmora."),
                                                         tr("All rights reserved")));

    showFileLink(m_ui->releaseNotes, QStringLiteral("ReleaseNotes.txt"), tr("Release Notes"));
    showFileLink(m_ui->license, QStringLiteral("licenses/License.txt"), tr("License Information"));

    const QStringList arguments = QCoreApplication::arguments();
    // The argument list can be empty, and first() must not be called on an empty list.
    const QString program = arguments.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : arguments.first();
    m_ui->icon->setPixmap(QFileIconProvider().icon(QFileInfo(program)).pixmap(48, 48));

    m_ui->kvbTitleFrame->setFrameShape(QFrame::Box);
    m_ui->kvbTitleFrame->setLineWidth(0);
    // The Maximum policy keeps the title from growing taller than its size hint, so extra height
    // goes to the rows below.
    m_ui->kvbTitleFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Selecting by object name limits the background to the frame, so the title label inside does
    // not get it too.
    m_ui->kvbTitleFrame->setStyleSheet(QStringLiteral(
        "QFrame#kvbTitleFrame {background-color: transparent;background: "
        "url(:images/KVB-title-bg.png);}"));
    m_ui->kvbTitle->setPixmap(QPixmap(QStringLiteral(":images/KVB-logo-title.png")));

    // Has to come after the texts, images and hidden links are settled, since they determine the
    // size hint. It replaces the 390 by 375 set in setupUi().
    adjustSize();
}

// Defaulted here, where AboutDialogForm is a complete type, because the unique_ptr must be able to
// delete it.
AboutDialog::~AboutDialog() = default;
