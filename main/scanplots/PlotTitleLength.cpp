#include "PlotTitleLength.h"

#include "core/AnalogInMap.h"
#include "core/TextLength.h"
#include "foundation/ToolTipText.h"

#include "TitleLength.h"

#include <QTextDocumentFragment>

static_assert(PlotTitleLength::maxCharacters == AnalogInMap::maxTextLength);

namespace {

// A title draws a line wider than itself centred, cut at both ends: a run
// without a blank longer than this gets a break opportunity (a zero-width
// space) between its characters, so that a title narrower than the run
// wraps it and shows its beginning.
constexpr qsizetype longRun = 16;

QString breakLongRuns(const QString &text)
{
    QString result;
    result.reserve(text.size() * 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString run = text.mid(start, end - start);
        if (TextLength::characters(run) <= longRun) {
            result += run;
        } else {
            for (qsizetype i = 0; i < run.size(); ++i) {
                if (i > 0 && !run.at(i).isLowSurrogate())
                    result += QChar(0x200B);
                result += run.at(i);
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            result += text.at(end++);
        start = end;
    }
    return result;
}

} // namespace

QString PlotTitleLength::shown(const QString &text)
{
    if (TextLength::characters(text) <= maxCharacters)
        return text;
    if (!Qt::mightBeRichText(text))
        return breakLongRuns(TextLength::shortened(text, maxCharacters));
    const QString plain = QTextDocumentFragment::fromHtml(text).toPlainText();
    if (TextLength::characters(plain) <= maxCharacters)
        return text;
    return breakLongRuns(TextLength::shortened(plain, maxCharacters));
}

QString PlotTitleLength::toolTip(const QString &text)
{
    return shown(text) == text ? QString() : ToolTipText::readable(text);
}

void PlotTitleLength::install()
{
    Graphora::setTitleLengthRule(&shown, &toolTip);
}
