/*
 * Tests how PlotRenderer exports a plot to a file, what stays on disk when an export fails, and
 * how the logo is drawn. No real save dialog opens: a test fills in a DialogAnswer and installs
 * it, exportTo() then gets its file name and filter from there, and a timer clicks the message
 * boxes that follow. The hooks are global, so install() has to come before the export, and
 * cleanup() clears the save hook after each test. Several tests compare the whole listing of a
 * temporary folder, which also reveals stray part files.
 */
#include "common/FileSizeLimit.h"

#include "DialogHooks.h"
#include "PlotRenderer.h"
#include "TestPlot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qwt_plot_curve.h>

#include <cmath>

namespace {

// Answers the save dialog with a fixed file and records what it was shown;
// answers the boxes that follow it too (Yes to replacing a file unless
// replace is cleared), noting each as "title: text".
struct DialogAnswer
{
    // Left empty, it stands for a cancelled dialog, because the hook returns it as it is. Tests
    // change it between exports without installing again.
    QString fileName;
    QString changeFilterTo; // the user picks another filter
    // Counts the openings of the save dialog only; the message boxes are recorded in boxes.
    int calls = 0;
    QString path;
    QStringList filters;
    QString selectedFilter;
    bool replace = true;
    // Grows over all exports of a test, so a test that wants only the latest box clears it first.
    QStringList boxes;
    QTimer boxAnswerer;

    // Both lambdas keep a pointer to this object, so it must stay in place and outlive every
    // export made after the call.
    void install()
    {
        // A modal box runs its own event loop inside exportTo(), where the test cannot act; the
        // timer still fires there and finds the box as the active modal widget.
        QObject::connect(&boxAnswerer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            // button() gives null when the box has no such button, and then its first button is
            // clicked so that the test cannot hang on a plain notice.
            QAbstractButton *answer = box->button(replace ? QMessageBox::Yes : QMessageBox::No);
            (answer ? answer : box->buttons().value(0))->click();
        });
        boxAnswerer.start(20);
        // The hook gets the proposal and the preselected filter from the renderer, and may
        // overwrite the filter through the pointer just as a user's choice would.
        Graphora::setSaveFileDialog([this](QWidget *, const QString &, const QString &proposal,
                                           const QString &filterText, QString *selected) {
            ++calls;
            path = proposal;
            filters = filterText.split(QStringLiteral(";;"));
            // Recorded before changeFilterTo is applied, so it holds what the renderer preselected
            // and not what the user picked.
            selectedFilter = *selected;
            if (!changeFilterTo.isEmpty())
                *selected = changeFilterTo;
            return fileName;
        });
    }
};

// Converts millimetres to pixels through inches and rounds each side: 100 x 50 mm at 96 dpi is
// 377.95 x 188.98, which gives 378 x 189.
QSize pixelSize(const QSizeF &sizeMM, int resolution)
{
    return QRectF(QPointF(0, 0), sizeMM / 25.4 * resolution).toRect().size();
}

void addCurve(VoidPlot &plot)
{
    auto *curve = new QwtPlotCurve(QStringLiteral("Ar"));
    curve->setSamples(QVector<double> {1, 2, 3, 4}, QVector<double> {1e-9, 4e-9, 2e-9, 3e-9});
    // From here on the plot owns the curve and deletes it, so it is not freed here.
    curve->attach(&plot);
    // Fixed scales switch off autoscaling, and these ranges hold all four samples: y reaches 4e-9
    // of 5e-9, x reaches 4 of 5.
    plot.setAxisScale(QwtAxis::YLeft, 0, 5e-9);
    plot.setAxisScale(QwtAxis::XBottom, 0, 5);
}

} // namespace

class TestPlotRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and data row. The hook points into a DialogAnswer local to the test,
    // which no longer exists by then.
    void cleanup() { Graphora::setSaveFileDialog({}); }
    void offeredFormats();
    void noPlotOrCancel();
    void exportFormats_data();
    void exportFormats();
    void unknownSuffixGetsFilterExtension_data();
    void unknownSuffixGetsFilterExtension();
    void typedNameIsAskedAboutAsCompleted();
    void failedWriteIsFailure(); // and an older file survives it
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void exportedFileHasUsualPermissions();
    void remembersExportFolder();
    void plotActionExportsFullSize();
    void logoOnCanvasAndClipboard();
    void logoImageAndInvalidPainter();
};

void TestPlotRenderer::offeredFormats()
{
    DialogAnswer dialog;
    dialog.install();
    TestPlot plot;
    PlotRenderer renderer;
    // The file name is empty, so the export ends as cancelled, but the dialog has already been
    // given its filters.
    QVERIFY(!renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(100, 50), 96));
    QCOMPARE(dialog.calls, 1);

    // PDF and SVG come first and do not depend on the image plugins; the bitmap formats follow in
    // the order in which QImageWriter lists them.
    QStringList expected {"PDF Documents (*.pdf)", "SVG Documents (*.svg)"};
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    const QList<QPair<QByteArray, QString>> known {{"bmp", "Bitmap Images (*.bmp)"},
                                                   {"gif", "GIF Images (*.gif)"},
                                                   {"jpg", "JPEG Images (*.jpg;*.jpeg)"},
                                                   {"png", "PNG Images (*.png)"},
                                                   {"tif", "TIFF Images (*.tif;*.tiff)"}};
    for (const QByteArray &format : writable) {
        // Formats missing from the known list add no filter. "jpeg" is such a name next to "jpg",
        // so the JPEG filter is expected once and not twice.
        for (const auto &[extension, filter] : known) {
            if (format == extension)
                expected << filter;
        }
    }
    QCOMPARE(dialog.filters, expected);
    QVERIFY(dialog.filters.contains("PNG Images (*.png)"));
    QCOMPARE(dialog.filters.count("JPEG Images (*.jpg;*.jpeg)"), writable.contains("jpg") ? 1 : 0);
    // The filter follows the suffix of the proposed name, untitled.png.
    QCOMPARE(dialog.selectedFilter, QStringLiteral("PNG Images (*.png)"));
}

void TestPlotRenderer::noPlotOrCancel()
{
    DialogAnswer dialog;
    dialog.install();
    PlotRenderer renderer;
    QVERIFY(!renderer.exportTo(nullptr, QStringLiteral("untitled.png"), QSizeF(100, 50), 96));
    // A null plot is turned down before the user is asked for a file name.
    QCOMPARE(dialog.calls, 0);
}

void TestPlotRenderer::exportFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    // The first bytes of a file show its real format, whatever the suffix says.
    QTest::newRow("png") << "plot.png" << QByteArray("\x89PNG");
    // The suffix is matched without regard to case, and the file keeps the name as typed.
    QTest::newRow("PNG upper case") << "plot.PNG" << QByteArray("\x89PNG");
    QTest::newRow("svg") << "plot.svg" << QByteArray("<?xml");
    QTest::newRow("pdf") << "plot.pdf" << QByteArray("%PDF");
}

void TestPlotRenderer::exportFormats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    DialogAnswer dialog;
    dialog.fileName = dir.filePath(name);
    dialog.install();
    TestPlot plot;
    plot.resize(500, 300);
    addCurve(plot);
    PlotRenderer renderer;
    const QSizeF sizeMM(100, 50);
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), sizeMM, 96));

    QFile file(dialog.fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.size() > 0);
    QVERIFY(file.read(magic.size()) == magic);
    // Only the PNG rows are loaded back as an image, to compare their size in pixels; at 96 dpi
    // that is 378 x 189.
    if (magic.startsWith("\x89PNG"))
        QCOMPARE(QImage(dialog.fileName).size(), pixelSize(sizeMM, 96));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers
}

void TestPlotRenderer::unknownSuffixGetsFilterExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix, proposed filter") << "plot" << QString() << "plot.png";
    // An unknown suffix counts as part of the name: the extension is added after it and does not
    // replace it.
    QTest::newRow("unknown suffix") << "plot.xyz" << QString() << "plot.xyz.png";
    QTest::newRow("user picked PDF") << "report"
                                     << "PDF Documents (*.pdf)"
                                     << "report.pdf";
    QTest::newRow("known suffix wins over filter") << "plot.svg"
                                                   << "PDF Documents (*.pdf)"
                                                   << "plot.svg";
}

void TestPlotRenderer::unknownSuffixGetsFilterExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QTemporaryDir dir;
    DialogAnswer dialog;
    dialog.fileName = dir.filePath(name);
    // Empty in the first two rows, which leaves the preselected PNG filter in force.
    dialog.changeFilterTo = filter;
    dialog.install();
    TestPlot plot;
    PlotRenderer renderer;
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QVERIFY(QFileInfo(dir.filePath(written)).size() > 0);
    // The listing must hold the completed name alone, so a second file under the name as typed
    // would fail here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {written});
}

// "plot" typed over an existing plot.png: the question is about plot.png,
// and No keeps it; a folder's name is refused.
void TestPlotRenderer::typedNameIsAskedAboutAsCompleted()
{
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("plot.png"));
    QFile old(written);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("previous export") > 0);
    old.close();
    DialogAnswer dialog;
    dialog.fileName = dir.filePath(QStringLiteral("plot"));
    dialog.replace = false;
    dialog.install();
    TestPlot plot;
    PlotRenderer renderer;
    const QString question
        = QStringLiteral("Export File Name: plot.png already exists.\nDo you want to replace it?");

    // The user's No makes exportTo() return false, yet it is no error: lastError() stays empty and
    // the old bytes remain.
    QVERIFY(!renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QCOMPARE(dialog.boxes, QStringList {question});
    QVERIFY(renderer.lastError().isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous export"));
    old.close();

    dialog.replace = true;
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    // The list was not cleared, so it holds the question from the refused export and the same one
    // from this export.
    QCOMPARE(dialog.boxes, QStringList(2, question));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.read(4) == QByteArray("\x89PNG"));
    old.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"plot.png"});

    // The typed "shots" is completed to shots.png, which is the name of a folder. The check
    // therefore has to look at the completed name, as "shots" itself does not exist.
    const QString folder = dir.filePath(QStringLiteral("shots.png"));
    QVERIFY(QDir().mkdir(folder));
    dialog.boxes.clear();
    dialog.fileName = dir.filePath(QStringLiteral("shots"));
    QVERIFY(!renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QCOMPARE(dialog.boxes,
             QStringList {QStringLiteral("Export File Name: %1 is a folder.\n"
                                         "Nothing was saved: please choose a file "
                                         "name.")
                              .arg(folder)});
    QVERIFY(QFileInfo(folder).isDir());
}

void TestPlotRenderer::failedWriteIsFailure()
{
    QTemporaryDir dir;
    DialogAnswer dialog;
    dialog.fileName = dir.filePath(QStringLiteral("missing/folder/plot.png"));
    dialog.install();
    TestPlot plot;
    PlotRenderer renderer;
    // Expects exactly one such warning from the next export; the test fails if it does not come.
    // Each failing export needs its own call.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the exported plot"));
    QVERIFY(!renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QVERIFY(!QFile::exists(dialog.fileName));

    // Nothing rendered (an empty page): a failure, and an older file stays as it was.
    dialog.fileName = dir.filePath(QStringLiteral("old.png"));
    QFile old(dialog.fileName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous export");
    old.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the exported plot"));
    QVERIFY(!renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(0, 0), 72));
    QVERIFY(!renderer.lastError().isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous export"));
    // The old file alone is left, so the failed export has not left a part file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"old.png"});
    old.close();

    // A good export replaces it.
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.read(4) == QByteArray("\x89PNG"));
}

// An export that does not fit on the disk is a failure the user is told of,
// and the file it was to replace keeps its bytes; no part file is left.
void TestPlotRenderer::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("format");
    // Every format the export offers here.
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const char *format : {"pdf", "svg", "bmp", "gif", "jpg", "png", "tif"}) {
        // PDF and SVG do not come from QImageWriter and always get a row; an image format gets one
        // only if a plugin here can write it.
        if (qstrcmp(format, "pdf") == 0 || qstrcmp(format, "svg") == 0 || writable.contains(format))
            QTest::newRow(format) << QString::fromLatin1(format);
    }
}

void TestPlotRenderer::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString name = QStringLiteral("plot.") + format;
    const QString path = dir.filePath(name);
    TestPlot plot;
    plot.resize(500, 300);
    addCurve(plot);
    DialogAnswer dialog;
    dialog.fileName = path;
    dialog.install();
    QStringList boxes;
    Graphora::setCriticalMessage([&boxes](QWidget *, const QString &title, const QString &text) {
        boxes << title + QStringLiteral(": ") + text;
    });
    PlotRenderer renderer;
    const QSizeF sizeMM(120, 80);
    // The first export runs without a limit and gives the reference bytes as well as the size from
    // which the limit is worked out.
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), sizeMM, 150));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray good = written.readAll();
    written.close();
    // Half of this size becomes the limit, so the file must not be tiny: above 2000 bytes, the
    // limit is at least 1000.
    QVERIFY2(good.size() > 2000, qPrintable(QString::number(good.size())));

    // Drawn otherwise, so that a whole new file would differ from the old.
    plot.setAxisScale(QwtAxis::XBottom, 0, 10);
    plot.replot();
    // Starts as true, so that only a false returned by exportTo() can satisfy the check below.
    bool exported = true;
    {
        // Half the size of the good file lets writing begin and then fail midway: a file of 6000
        // bytes gets a limit of 3000. The braces end the limit before the old file is read back.
        FileSizeLimit limit(good.size() / 2);
        if (!limit.isActive())
            QSKIP("needs RLIMIT_FSIZE");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the exported plot"));
        // The result is kept and checked later, because a failing QVERIFY returns at once and
        // would skip the reset of the message hook, which refers to the local list.
        exported = renderer.exportTo(&plot, QStringLiteral("untitled.png"), sizeMM, 150);
    }
    Graphora::setCriticalMessage({});
    QVERIFY(!exported);
    // The error text has to name the full path of the file that could not be written.
    QVERIFY2(renderer.lastError().contains(path), qPrintable(renderer.lastError()));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), good);
    written.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {name});
    QVERIFY(boxes.isEmpty()); // the renderer only reports; its caller tells the user

    // The plot's own export action tells the user once.
    {
        FileSizeLimit limit(good.size() / 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write the exported plot"));
        Graphora::setCriticalMessage(
            [&boxes](QWidget *, const QString &title, const QString &text) {
                boxes << title + QStringLiteral(": ") + text;
            });
        // The action asks for a file name through the same installed dialog, so it aims at the
        // same existing file. trigger() returns after the export is over, and the hook can then be
        // cleared.
        plot.findChild<QAction *>(QStringLiteral("plotImgToFileAct"))->trigger();
        Graphora::setCriticalMessage({});
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Error: Failed to write ")),
             qPrintable(boxes.first()));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), good);
}

// An export is a file like any other the program writes: a new one gets the
// permissions of a newly created file, a replaced one keeps its own.
void TestPlotRenderer::exportedFileHasUsualPermissions()
{
    QTemporaryDir dir;
    // An ordinary new file shows which permissions the process gives by default, so the test holds
    // under any umask.
    QFile reference(dir.filePath(QStringLiteral("reference.txt")));
    QVERIFY(reference.open(QIODevice::WriteOnly));
    reference.close();
    DialogAnswer dialog;
    dialog.fileName = dir.filePath(QStringLiteral("new.png"));
    dialog.install();
    TestPlot plot;
    PlotRenderer renderer;
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QCOMPARE(QFile::permissions(dialog.fileName), reference.permissions());

    // Qt reports the rights of the owner and of the current user separately, so both sets are
    // needed for an exact match. This is mode 0664, which differs from the 0644 of a new file
    // under a umask of 022.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(dialog.fileName, shared));
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QCOMPARE(QFile::permissions(dialog.fileName), shared);
}

void TestPlotRenderer::remembersExportFolder()
{
    QTemporaryDir first;
    QTemporaryDir second;
    DialogAnswer dialog;
    dialog.install();
    TestPlot plot;
    PlotRenderer renderer;

    dialog.fileName = first.filePath(QStringLiteral("a.png"));
    QVERIFY(renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    // An empty name cancels the next dialogs; the proposed path is recorded all the same.
    dialog.fileName.clear();
    PlotRenderer another; // the folder is kept for the whole run
    QVERIFY(!another.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QCOMPARE(dialog.path, first.path() + QStringLiteral("/untitled.png"));

    // A name with a folder is proposed as it is and sets the folder, even when cancelled.
    const QString named = second.filePath(QStringLiteral("named.svg"));
    QVERIFY(!renderer.exportTo(&plot, named, QSizeF(60, 40), 72));
    QCOMPARE(dialog.path, named);
    QCOMPARE(dialog.selectedFilter, QString());
    // The bare name now gets the second folder, although the export that named this folder was
    // cancelled.
    QVERIFY(!renderer.exportTo(&plot, QStringLiteral("untitled.png"), QSizeF(60, 40), 72));
    QCOMPARE(dialog.path, second.path() + QStringLiteral("/untitled.png"));
}

void TestPlotRenderer::plotActionExportsFullSize()
{
    QTemporaryDir dir;
    DialogAnswer dialog;
    dialog.fileName = dir.filePath(QStringLiteral("full.png"));
    dialog.install();
    TestPlot plot;
    addCurve(plot);
    const QList<QAction *> actions
        = plot.findChildren<QAction *>(QStringLiteral("plotImgToFileAct"));
    QCOMPARE(actions.size(), 1);
    actions.first()->trigger();
    QCOMPARE(dialog.calls, 1);
    // Only the file name is compared, since the proposed folder depends on what earlier tests in
    // the same run exported.
    QCOMPARE(QFileInfo(dialog.path).fileName(), QStringLiteral("untitled.png"));
    // The action uses the default export size at 300 dpi, not the size of the plot on the screen.
    QCOMPARE(QImage(dialog.fileName).size(), pixelSize(PlotDefault::Export::SizeMM, 300));
}

void TestPlotRenderer::logoOnCanvasAndClipboard()
{
    TestPlot plot;
    plot.resize(640, 420);
    plot.setCanvasBgColor(Qt::white);
    plot.replot();
    // The plot is never shown, so the layout has to be computed here before the canvas geometry is
    // read below.
    plot.updateLayout();
    PlotRenderer renderer;
    QImage image(plot.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    renderer.renderTo(&plot, image);

    const QRect canvas = plot.canvas()->geometry();
    const QImage logo = renderer.logoImage(40);
    // The logo is expected 40 pixels high in the top right corner of the canvas, about 10 pixels
    // from both edges.
    const QRect logoRect(canvas.right() - logo.width() - 10, canvas.top() + 10, logo.width(), 40);
    int dark = 0;
    for (int y = logoRect.top(); y <= logoRect.bottom(); ++y)
        for (int x = logoRect.left(); x <= logoRect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    // Asks for more than two dark pixels per column on average: for a logo 80 pixels wide, more
    // than 160. White canvas and pale grid lines do not count as dark.
    QVERIFY2(dark > logoRect.width() * 2, qPrintable(QString::number(dark)));
    // Nothing dark to the left of it (no grid line happens to be black).
    int strayDark = 0;
    // Samples one row at mid-height of the logo, from 40 to 6 pixels left of it.
    for (int x = logoRect.left() - 40; x < logoRect.left() - 5; ++x)
        strayDark += qGray(image.pixel(x, logoRect.center().y())) < 100;
    QCOMPARE(strayDark, 0);

    plot.copyImageToClipboard();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), plot.size());
}

void TestPlotRenderer::logoImageAndInvalidPainter()
{
    PlotRenderer renderer;
    const QImage source(QStringLiteral(":images/KVB-logo-black.png"));
    const QImage logo = renderer.logoImage(40);
    QCOMPARE(logo.height(), 40);
    // The width follows the aspect ratio of the source, cut to whole pixels: a source of 205 x 100
    // would give 82 x 40.
    QCOMPARE(logo.width(), source.width() * 40 / source.height());

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("Invalid painter or paintEngine.*renderLogo"));
    // With a null painter the call must log the critical message and return without touching the
    // plot pointer, which is null as well.
    renderer.renderLogo(nullptr, nullptr, QRectF(0, 0, 10, 10));
}

// Supplies main() with the QApplication that widgets need. The .moc include has to follow the
// class, as the class is declared in a .cpp file.
QTEST_MAIN(TestPlotRenderer)
#include "tst_plotrenderer.moc"
