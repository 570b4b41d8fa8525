// The "RGA" and "HYV" branches of the status tree: the instrument's settings
// and status registers by command category.

#include "StatusModel.h"

#include "NumberText.h"
#include "foundation/EnumTexts.h"
#include "hyv/HyvCommandSet.h"
#include "hyv/HyvParams.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaV00Params.h"
#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"
#include "scan/StatusState.h"

#include <QLocale>
#include <QSet>

#include <climits>

namespace {

// A null set answers false, as does a set of another kind. The helpers below that choose a series
// by this test therefore fall back to the V00 side for anything that is not Z20.
bool isZ20Set(const RgaParams *params)
{
    return params && params->rtti() == RgaZ20Params::Rtti;
}

// Stricter than the test above: null and unknown sets both fail. The row-filling methods ask this
// before they pick a command table, because the V00 fallback would otherwise read an unknown set
// through the wrong table.
bool isKnownRgaSet(const RgaParams *params)
{
    return params && (params->rtti() == RgaV00Params::Rtti || params->rtti() == RgaZ20Params::Rtti);
}

// Dereferences params for its id, so callers must have ruled out null, which they do through
// isKnownRgaSet.
const CommandTable &rgaTable(const RgaParams *params)
{
    const bool cis = isCisId(params->id());
    return isZ20Set(params) ? RgaZ20::commandTableFor(cis) : RgaV00::commandTableFor(cis);
}

// The series' mnemonics, and those of its status category, for the lookups
// of the single-value updates.
const QSet<QByteArray> &rgaCommandSet(const RgaParams *params, bool statusOnly)
{
    // The four sets are built together on the first call and kept for the life of the program, so
    // the returned references stay valid and a single-value update costs just a hash lookup.
    auto makeSet = [](const QByteArrayList &list) { return QSet<QByteArray>(list.cbegin(), list.cend()); };
    static const QSet<QByteArray> v00All = makeSet(RgaV00::allCommands());
    static const QSet<QByteArray> z20All = makeSet(RgaZ20::allCommands());
    static const QSet<QByteArray> v00Status = makeSet(RgaV00::commandsInCategory(SW::RgaCategory_StatusErrors));
    static const QSet<QByteArray> z20Status = makeSet(RgaZ20::commandsInCategory(SW::RgaCategory_StatusErrors));
    if (isZ20Set(params))
        return statusOnly ? z20Status : z20All;
    return statusOnly ? v00Status : v00All;
}

QByteArrayList rgaCategory(const RgaParams *params, int category)
{
    return isZ20Set(params) ? RgaZ20::commandsInCategory(category)
                            : RgaV00::commandsInCategory(category);
}

// An unknown set gets "er" here. That is harmless in setRgaParams, since setRgaParam checks the
// set again and returns before it touches a row.
QByteArray statusMnemonic(const RgaParams *params)
{
    return isZ20Set(params) ? QByteArrayLiteral("STATus:GLOBal") : QByteArrayLiteral("er");
}

// Asked by both the group rebuild and the single-value update, so that the mode appears as text
// whichever of them wrote the row last.
bool isIonizerModeParam(const RgaParams *params, const QByteArray &cmd)
{
    return isZ20Set(params) ? cmd == "CIS:PARAMeter:5" : cmd == "xv:5";
}

// Blanks around the number are accepted. On failure, including empty text and numbers beyond 64
// bits, value is overwritten with 0, so callers must test the result before using it.
bool readInt(const QString &text, qlonglong &value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

QString ionizerModeText(const QString &value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    // Adding 0.5 before the cut to int rounds readings from zero upwards: "1.6" becomes 2.1 and
    // then 2. Text that is no number is passed on as -1, not as mode 0.
    return cisIonizerModeText(ok ? int(number + 0.5) : -1);
}

// Integers as integers, other numbers in 'g' with 6 digits, anything else
// as it is; no digit grouping.
QString formatted(const QString &value)
{
    // Made once, at the first call, from the default locale of that moment. Parsing below doesn't
    // use it: QString's own number conversions expect a decimal point, while the output follows
    // the locale.
    static const QLocale locale = [] {
        QLocale l;
        l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
        return l;
    }();
    qlonglong integer = 0;
    // Integers are tried first so that long ones keep all their digits: "1234567" stays whole
    // here, where six significant digits would shorten it.
    if (readInt(value, integer))
        return locale.toString(integer);
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (ok)
        return NumberText::format(locale, number, 'g', 6);
    // Text that already has an explanation, such as "128 (...)", is no number and arrives here
    // unchanged, as does an empty value.
    return value;
}

// Looks at direct children only and gives the first exact match, or -1. The parent must not be
// null.
int findCategoryRow(QStandardItem *parent, const QString &text)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        if (parent->child(row, 0) && parent->child(row, 0)->text() == text)
            return row;
    }
    return -1;
}

bool inHyvSubGroups(const QByteArray &cmd)
{
    return HyvCommandSet::allStatusSubGroupCmds().contains(cmd);
}

} // namespace

void StatusModel::rebuildGroups(QStandardItem *branch, int count, QString (*name)(int),
                                bool insertAtNumber, const std::function<void(int, QStandardItem *)> &fill)
{
    // Groups that exist are kept and refilled in place, so their rows in the tree survive a
    // rebuild. The fill callback has to empty the group itself, which both sub-group methods do
    // first.
    for (int number = 0; number < count; ++number) {
        const QString text = name(number);
        const int row = findCategoryRow(branch, text);
        QStandardItem *group = row >= 0 ? branch->child(row, 0)
                                        : appendGroup(branch, text, insertAtNumber ? number : -1);
        fill(number, group);
        // The row is asked from the item again because removals of earlier empty groups shift the
        // later ones up. Removing the row deletes the group, so the pointer must not be used
        // afterwards.
        if (group->rowCount() == 0)
            branch->removeRow(group->row());
    }
}

// ---------------------------------------------------------------- RGA

void StatusModel::setRgaParams()
{
    if (!m_rga)
        return;
    // Without a known parameter set the callback leaves a group empty, and rebuildGroups then
    // removes it.
    rebuildGroups(m_rga, 7, rgaParamGroupText, false, [this](int category, QStandardItem *group) {
        setRgaParamSubGroup(SW::RgaCmdCategory(category), group);
    });
    // Has to follow the rebuild: the groups' refill writes the rows below them, whereas the text
    // beside the status group's own label comes from setRgaParam, which needs that group row to
    // exist.
    const RgaParams *params = m_manager ? m_manager->rgaParams() : nullptr;
    if (params) {
        const QByteArray mnemonic = statusMnemonic(params);
        setRgaParam(mnemonic, params->value(mnemonic));
    }
}

void StatusModel::setRgaParamSubGroup(SW::RgaCmdCategory category, QStandardItem *groupItem)
{
    if (!groupItem)
        return;
    clearRows(groupItem);
    const RgaParams *params = m_manager ? m_manager->rgaParams() : nullptr;
    if (!isKnownRgaSet(params))
        return;
    const CommandTable &table = rgaTable(params);
    const QByteArrayList mnemonics = rgaCategory(params, category);
    for (const QByteArray &cmd : mnemonics) {
        const auto entry = table.constFind(cmd);
        // The category list and the table are separate sources, so a mnemonic may have no entry in
        // the table of this instrument; it is skipped, as are commands that can't be queried.
        if (entry == table.constEnd() || !entry->queryable)
            continue;
        QString value = QString::fromLatin1(params->value(cmd));
        QColor color;
        qlonglong integer = 0;
        switch (category) {
        case SW::RgaCategory_StatusErrors:
            // A positive register value turns the row red and gets its texts in parentheses after
            // the number. Zero, negative and unreadable values keep the default colour.
            if (readInt(value, integer) && integer > 0) {
                color = Qt::red;
                const QString names = params->statusErrorTexts(cmd, int(integer));
                if (!names.isEmpty())
                    value += QStringLiteral(" (%1)").arg(names);
            }
            break;
        case SW::RgaCategory_General:
            if (cmd == "BAUD:SERIAL" || cmd == "BAUD:USB") {
                // The instrument reports an index, not a rate. An unreadable index or one without
                // a rate of at least 1 leaves the value empty instead of showing a misleading
                // number.
                const int rate = readInt(value, integer) ? rgaBaudRateFromIndex(int(integer)) : -1;
                value = rate >= 1 ? QString::number(rate) : QString();
            }
            break;
        case SW::RgaCategory_Ionizer:
            if (isIonizerModeParam(params, cmd))
                value = ionizerModeText(value);
            break;
        case SW::RgaCategory_IO:
            // INT_MIN stands for unreadable text, since the 0 that readInt leaves behind would
            // pass for a real reading.
            if (cmd == "RTD:STATUS")
                value = rtdStateText(readInt(value, integer) ? int(integer) : INT_MIN);
            break;
        default:
            break;
        }
        // Formatting comes last, after the cases above have interpreted the raw text; their worded
        // results pass through it unchanged.
        appendFact(groupItem, entry->description, formatted(value), color);
    }
}

void StatusModel::setRgaParam(QByteArray cmd, QByteArray data)
{
    const RgaParams *params = m_manager ? m_manager->rgaParams() : nullptr;
    if (!isKnownRgaSet(params) || !m_rga || !rgaCommandSet(params, false).contains(cmd))
        return;
    const CommandTable &table = rgaTable(params);
    const auto entry = table.constFind(cmd);
    if (entry == table.constEnd())
        return;
    // Starting from the branch's own colour lets a row that was red return to normal once its
    // register clears.
    QColor color = m_rga->foreground().color();
    QString value = QString::fromLatin1(data);
    QString names;
    // For example, "em" with 128 keeps the normal colour but still gets its texts, while "ec" with
    // 2 turns red. Zero, negative or unreadable status data empties the value.
    if (rgaCommandSet(params, true).contains(cmd)) {
        qlonglong integer = 0;
        if (readInt(value, integer) && integer > 0) {
            // Expected states that are no faults: a board without the option.
            const bool expected = (cmd == "STATus:EVent:3" && integer == 128)
                || (cmd == "STATus:EVent:8" && integer == 256) || (cmd == "em" && integer == 128)
                || (cmd == "ec" && integer == 1);
            if (!expected)
                color = Qt::red;
            names = params->statusErrorTexts(cmd, int(integer));
            if (!names.isEmpty())
                value += QStringLiteral(" (%1)").arg(names);
        } else {
            value.clear();
        }
    }
    // The overall status register also labels the status group itself, with the texts alone and no
    // number, so that a fault shows while the group is collapsed.
    if (cmd == "er" || cmd == "STATus:GLOBal") {
        const int row = findCategoryRow(m_rga, rgaParamGroupText(SW::RgaCategory_StatusErrors));
        if (row >= 0)
            setValue(m_rga->child(row, 0), names, color);
    }
    if (entry->queryable) {
        if (isIonizerModeParam(params, cmd))
            value = ionizerModeText(value);
        // Rows are found by their description, the same text that setRgaParamSubGroup used as
        // label. Without such a row nothing is written.
        if (QStandardItem *row = findBranchRow(m_rga, entry->description))
            setValue(row, value, color);
    }
}

// ---------------------------------------------------------------- HYV

void StatusModel::setHyvParams()
{
    if (!m_hyv)
        return;
    // A new sub-group row goes to the position of its number.
    rebuildGroups(m_hyv, 4, hyvParamGroupText, true, [this](int subGroup, QStandardItem *group) {
        setHyvParamSubGroup(SW::HyvCmdCategory(subGroup), group);
    });
    // As in the RGA branch, this comes after the rebuild so that the error group's row is there to
    // take the summary.
    if (const HyvParams *params = m_manager ? m_manager->hyvParams() : nullptr)
        setHyvParam(QByteArrayLiteral("ZERR"), params->value("ZERR"));
}

void StatusModel::setHyvParamSubGroup(SW::HyvCmdCategory subGroup, QStandardItem *groupItem)
{
    if (!groupItem)
        return;
    clearRows(groupItem);
    const HyvParams *params = m_manager ? m_manager->hyvParams() : nullptr;
    if (!params)
        return;
    const int family = params->family();
    const CommandTable &table = HyvCommandSet::cmdTable(family);
    const QByteArrayList mnemonics = HyvCommandSet::statusSubGroupCmds(subGroup);
    for (const QByteArray &cmd : mnemonics) {
        const auto entry = table.constFind(cmd);
        if (entry == table.constEnd() || !entry->queryable)
            continue;
        QString value = QString::fromLatin1(params->value(cmd));
        QColor color;
        qlonglong integer = 0;
        // These commands change groups with the instrument family. For family 40, ZCIG and ZPFL
        // are skipped in group 1 and kept in group 2; for family 80 the same happens to ZCBV. Any
        // other family shows all three in group 1 and none in group 2, so the two conditions below
        // must stay exact opposites.
        const bool optionOnly = cmd == "ZCIG" || cmd == "ZPFL";
        if (subGroup == 3 && cmd == "ZERR") {
            if (readInt(value, integer)) {
                // Colour and text are decided separately: a code that is no hardware error still
                // gets its text, but not the red.
                if (HyvParams::isHardwareError(int(integer)))
                    color = Qt::red;
                const QString text = HyvParams::errorText(int(integer));
                if (!text.isEmpty())
                    value += QStringLiteral(" (%1)").arg(text);
            }
        } else if (subGroup == 0 && cmd == "ZPBA") {
            const int rate = readInt(value, integer) ? hyvBaudRateFromIndex(int(integer)) : -1;
            value = rate >= 1 ? QString::number(rate) : QString();
        } else if (subGroup == 1) {
            if ((family == 40 && optionOnly) || (family == 80 && cmd == "ZCBV"))
                continue;
        } else if (subGroup == 2) {
            if ((family != 40 && optionOnly) || (family != 80 && cmd == "ZCBV"))
                continue;
        }
        appendFact(groupItem, entry->description, formatted(value), color);
    }
}

void StatusModel::setHyvParam(QByteArray cmd, QByteArray data)
{
    const HyvParams *params = m_manager ? m_manager->hyvParams() : nullptr;
    if (!params || !m_hyv)
        return;
    const CommandTable &table = HyvCommandSet::cmdTable(params->family());
    const auto entry = table.constFind(cmd);
    // The table may hold commands that belong to no status group; updates for those are dropped
    // here.
    if (entry == table.constEnd() || !inHyvSubGroups(cmd))
        return;
    QColor color = m_hyv->foreground().color();
    QString value = QString::fromLatin1(data);
    if (cmd == "ZERR") {
        qlonglong integer = 0;
        // Unlike the RGA status registers, 0 is accepted here and stays visible in the command's
        // own row. Negative or unreadable data empties it.
        if (readInt(value, integer) && integer >= 0) {
            if (HyvParams::isHardwareError(int(integer)))
                color = Qt::red;
            const QString text = HyvParams::errorText(int(integer));
            if (!text.isEmpty())
                value += QStringLiteral(" (%1)").arg(text);
        } else {
            value.clear();
            integer = 0;
        }
        const int row = findCategoryRow(m_hyv, hyvParamGroupText(SW::HyvCategory_ErrorsWarnings));
        // The group's label gets a value from code 1 upwards. With 0 it is blanked, so an old
        // error text doesn't linger beside the heading.
        if (row >= 0)
            setValue(m_hyv->child(row, 0), integer >= 1 ? value : QString(), color);
    }
    if (entry->queryable) {
        if (QStandardItem *row = findBranchRow(m_hyv, entry->description))
            setValue(row, value, color);
    }
}
