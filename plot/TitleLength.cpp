/*
 * Keeps one pair of functions for the whole program that decides how titles are drawn and what
 * their tool tips say.
 */
#include "TitleLength.h"

namespace Graphora {

namespace {

struct TitleLengthRule
{
    ShownTitle shown;
    TitleToolTip toolTip;
};

TitleLengthRule &rule()
{
    // Built on first use, so the order of static initialisation does not matter.
    static TitleLengthRule installed;
    return installed;
}

} // namespace

void setTitleLengthRule(ShownTitle shown, TitleToolTip toolTip)
{
    rule() = {std::move(shown), std::move(toolTip)};
}

QString shownTitleText(const QString &text)
{
    return rule().shown ? rule().shown(text) : text;
}

QString titleToolTip(const QString &text)
{
    if (shownTitleText(text) == text || !rule().toolTip)
        return QString();
    return rule().toolTip(text);
}

} // namespace Graphora
