// The spectrum import on a laptop's screen of 720 pixels less a panel of 32
// with its scan settings opened: the settings scroll, the plot keeps its
// room.
#include "common/OffscreenScreen.h"
#include "common/SpectrumFiles.h"
#include "gaslibrary/SpectrumImport.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_scale_widget.h>

#include <cmath>
#include <memory>

class TestSpectrumImportFit : public QObject
{
    Q_OBJECT

public:
    static void initMain() { static const auto screen = useOffscreenScreen(QSize(1280, 688)); }

private Q_SLOTS:
    void scanSettingsLeaveThePlotReadable();

private:
    QTemporaryDir m_dir;
};

// The scan settings of a step with averaging and background subtraction
// opened on a laptop's screen: the dialog stays within the screen, the plot
// keeps room for its axis titles whole, and the settings show whole or
// scroll to their last line. An axis draws its title along its length less
// the room it keeps at its ends for the outer tick labels, and wraps a title
// longer than that onto a second line.
void TestSpectrumImportFit::scanSettingsLeaveThePlotReadable()
{
    auto *step = spectrumStep(1, 2, 30, 10);
    step->setEnableAveraging(true);
    step->setAveragingNScan(7);
    step->setBgModeEnabled(true);
    step->setBgDataPath(QStringLiteral("/data/background.rgadata"));
    const QString path = m_dir.filePath("settings.rgadata");
    QVERIFY(writeRunFile(path, {step}, 1, [](int, int point) { return float(point % 10) * 1e-9f; }));
    auto dialog = std::make_unique<SpectrumImport>(path);
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 10000);
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->findChild<QToolButton *>(QStringLiteral("scanSettingsButton"))->click();
    const int titleBar
        = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog.get());
    const int available = dialog->screen()->availableGeometry().height() - titleBar;
    QTRY_VERIFY_WITH_TIMEOUT(dialog->minimumSizeHint().height() <= available, 5000);
    // The dialog opens its settings within the screen, Import and Cancel in
    // reach, without the user resizing it.
    QTRY_VERIFY2_WITH_TIMEOUT(dialog->height() <= available,
                              qPrintable(QStringLiteral("%1 px high on a screen leaving %2")
                                             .arg(dialog->height())
                                             .arg(available)),
                              5000);

    auto *plot = qobject_cast<QwtPlot *>(dialog->previewPlot());
    QVERIFY(plot);
    for (const int axis : {QwtPlot::yLeft, QwtPlot::xBottom}) {
        const QwtScaleWidget *scale = plot->axisWidget(axis);
        const QRect drawn = scale->contentsRect();
        const int length = (axis == QwtPlot::yLeft ? drawn.height() : drawn.width())
            - scale->startBorderDist() - scale->endBorderDist();
        const int title = int(std::ceil(scale->title().textSize(scale->font()).width()));
        QVERIFY2(title <= length, qPrintable(QStringLiteral("%1: a title of %2 px along %3 px")
                                                 .arg(scale->title().text())
                                                 .arg(title)
                                                 .arg(length)));
    }
    auto *summary = dialog->findChild<QLabel *>(QStringLiteral("summaryLabel"));
    auto *container = dialog->findChild<QWidget *>(QStringLiteral("summaryContainer"));
    QWidget *view = container;
    if (auto *area = qobject_cast<QScrollArea *>(container)) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        view = area->viewport();
    }
    const int bottom = summary->mapTo(view, QPoint(0, summary->height())).y();
    QVERIFY2(bottom <= view->height(), qPrintable(QStringLiteral("the settings end at %1 px of %2")
                                                      .arg(bottom)
                                                      .arg(view->height())));
}

QTEST_MAIN(TestSpectrumImportFit)
#include "tst_spectrumimportfit.moc"
