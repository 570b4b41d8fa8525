#include "UdsCfg.h"

#include "UdsExprForm.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QScopeGuard>
#include <QTimer>

#include <muParser.h>

#include <cmath>
#include <optional>

namespace {

QString fromMu(const std::string &text)
{
    return QString::fromStdString(text);
}

void applySeparators(mu::Parser &parser, const UdsExprForm &form)
{
    parser.SetDecSep(form.decimal);
    parser.SetArgSep(form.argument);
    parser.SetThousandsSep(form.group);
}

// Test-parses the expression in a parser of the form, every variable bound
// to 1. muParser keeps the decimal and thousands separators for the whole
// process: the desktop's are put back after. Gives the parser's message, or
// an empty text and the number of results.
QString checkExpression(const QString &expr, const QList<UdsExprVar *> &vars,
                        const UdsExprForm &form, int *results = nullptr)
{
    mu::Parser parser;
    const auto restore = qScopeGuard([&parser] { UdsCfg::applyLocaleSeparators(parser); });
    applySeparators(parser, form);
    std::vector<double> ones(size_t(vars.size()), 1.0);
    try {
        for (qsizetype i = 0; i < vars.size(); ++i) {
            const UdsExprVar *var = vars.at(i);
            if (var->varType == UdsExprVar::Constant)
                parser.DefineConst(var->varName.toStdString(), var->constValue);
            else if (var->varType == UdsExprVar::Linked)
                parser.DefineVar(var->varName.toStdString(), &ones[size_t(i)]);
        }
        parser.SetExpr(expr.toStdString());
        parser.Eval();
        if (results)
            *results = parser.GetNumResults();
    } catch (const mu::ParserError &e) {
        return fromMu(e.GetMsg());
    }
    return QString();
}

// The value of "mathExprForm" for an expression written in the C form.
constexpr QLatin1StringView cFormMark("C");

bool givesOneValue(const QString &expr, const QList<UdsExprVar *> &vars, const UdsExprForm &form)
{
    int results = 0;
    return checkExpression(expr, vars, form, &results).isEmpty() && results == 1;
}

// One way to read an older file's expression: a form it may have been
// written in, and the text in that form. Where numbers take a decimal comma,
// a "." that cannot group thousands (1.500e-3, 0.001) is read as the decimal
// point. A text with such a point, or with thousands marks before an
// exponent, was more likely written in the C form: that reading is doubtful.
struct StoredReading
{
    UdsExprForm form;
    QString text;
    bool doubtful = false;
};

StoredReading readingOf(const QString &stored, const UdsExprForm &form)
{
    if (form.decimal != ',')
        return {form, stored, false};
    const QString text = udsPointsAsDecimalComma(stored);
    return {form, text,
            text != stored || udsHasPointNotGroupingThousands(stored, UdsExprForm::decimalComma())};
}

// The stored expression in the desktop's form, or nothing when the program
// cannot tell what the file meant. A marked text is in the C form. An older
// file kept the form of the desktop that wrote it and does not say which:
// its text is read in this desktop's form, else in the other, whichever
// first gives one value, a doubtful reading only after the plain ones. Either
// way the numbers lose their thousands marks. A text the parser would refuse
// for its length is kept as it is.
std::optional<QString> desktopFormOfStored(const QString &stored, bool cForm,
                                           const QList<UdsExprVar *> &vars)
{
    const UdsExprForm c = UdsExprForm::c();
    const UdsExprForm desktop = UdsExprForm::ofLocale(QLocale());
    if (stored.isEmpty() || udsExprTooLong(stored))
        return stored;
    if (cForm)
        return udsConvertExpr(stored, c, desktop);
    const UdsExprForm other = desktop.decimal == ',' ? c : UdsExprForm::decimalComma();
    const StoredReading readings[] = {readingOf(stored, desktop), readingOf(stored, other)};
    for (const bool doubtful : {false, true}) {
        for (const StoredReading &reading : readings) {
            if (reading.doubtful == doubtful && givesOneValue(reading.text, vars, reading.form))
                return udsConvertExpr(udsConvertExpr(reading.text, reading.form, c), c, desktop);
        }
    }
    return std::nullopt;
}

// A text the parser refuses for its length goes to the log by its start.
QString loggedExpr(const QString &expr)
{
    if (!udsExprTooLong(expr))
        return expr;
    return QStringLiteral("%1... (%2 characters)").arg(expr.left(60)).arg(expr.size());
}

} // namespace

// ---------------------------------------------------------------------------
// UdsExprVar

void UdsExprVar::toJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("varName"), varName);
    json.insert(QStringLiteral("varType"), varType);
    json.insert(QStringLiteral("linkedId"), linkedId);
    if (!linkedName.isEmpty())
        json.insert(QStringLiteral("linkedName"), linkedName);
    if (varType == Constant)
        json.insert(QStringLiteral("constValue"), constValue);
}

void UdsExprVar::fromJson(const QJsonObject &json)
{
    // A JSON number that is an integer; 0 for anything else.
    const auto integer = [&json](const char *key) {
        const QJsonValue v = json.value(QLatin1String(key));
        const double d = v.toDouble();
        return v.isDouble() && d == double(int(d)) ? int(d) : 0;
    };
    varName = json.value(QStringLiteral("varName")).toString();
    varType = integer("varType");
    linkedId = integer("linkedId");
    linkedName = json.value(QStringLiteral("linkedName")).toString();
    constValue = varType == Constant ? json.value(QStringLiteral("constValue")).toDouble(0.0) : 0.0;
}

QString UdsExprVar::text() const
{
    const QString value = varType == Constant ? QString::number(constValue, 'g', 6) : linkedName;
    return QStringLiteral("%1 = %2;").arg(varName, value);
}

// ---------------------------------------------------------------------------
// UdsCfg

UdsCfg::UdsCfg(QObject *parent)
    : QObject(parent)
{
    createParser();
}

UdsCfg::UdsCfg(const UdsCfg &other)
    : QObject(nullptr)
    , id(other.id)
    , name(other.name)
    , unit(other.unit)
{
    createParser();
    if (other.m_storedAsWritten)
        keepStoredExpr(other.m_mathExpr);
    else
        setMathExpr(other.m_mathExpr);
    for (const UdsExprVar *var : other.m_exprVars)
        addExprVar(new UdsExprVar(*var));
    selected = other.selected;
    alignment = other.alignment;
}

UdsCfg::~UdsCfg()
{
    clearExprVars();
}

void UdsCfg::applyLocaleSeparators(mu::Parser &parser)
{
    applySeparators(parser, UdsExprForm::ofLocale(QLocale()));
}

void UdsCfg::createParser()
{
    m_parser = std::make_unique<mu::Parser>();
    applyLocaleSeparators(*m_parser);
}

void UdsCfg::reportLater(const QString &msg)
{
    // The definition is the context: a report still queued when it is
    // destroyed is dropped.
    QTimer::singleShot(0, this, [this, msg] { emit error(id, msg); });
}

void UdsCfg::defineVar(UdsExprVar *var)
{
    try {
        if (var->varType == UdsExprVar::Constant)
            m_parser->DefineConst(var->varName.toStdString(), var->constValue);
        else if (var->varType == UdsExprVar::Linked)
            m_parser->DefineVar(var->varName.toStdString(), &var->value);
    } catch (const mu::ParserError &e) {
        const QString msg = fromMu(e.GetMsg());
        qCritical() << "User-defined signal" << name << "Failed to define variable" << var->varName
                    << ":" << msg;
        reportLater(msg);
    }
}

void UdsCfg::addExprVar(UdsExprVar *var)
{
    if (!var)
        return;
    m_exprVars.append(var);
    defineVar(var);
}

void UdsCfg::clearExprVars()
{
    qDeleteAll(m_exprVars);
    m_exprVars.clear();
    if (m_parser) {
        m_parser->ClearVar();
        m_parser->ClearConst();
        m_parser->InitConst();
    }
}

void UdsCfg::setMathExpr(const QString &expr)
{
    if (expr == m_mathExpr && !m_storedAsWritten)
        return;
    m_mathExpr = expr;
    m_storedAsWritten = false;
    m_refusal.clear();
    try {
        m_parser->SetExpr(expr.toStdString());
    } catch (const mu::ParserError &e) {
        // The parser keeps the expression it had: evaluating must not use it.
        m_refusal = fromMu(e.GetMsg());
        qCritical() << "Failed to set expression" << loggedExpr(fromMu(e.GetExpr())) << ":"
                    << m_refusal;
    }
}

void UdsCfg::keepStoredExpr(const QString &stored)
{
    // The parser never gets the text: what it would compute is not what the
    // file meant.
    m_mathExpr = stored;
    m_storedAsWritten = true;
    m_refusal = exprNote();
}

QString UdsCfg::exprNote() const
{
    if (!m_storedAsWritten)
        return QString();
    return tr("The expression from the file gives no single value with decimal points or with "
              "decimal commas.\nIt is kept as the file has it; edit the signal to correct it.");
}

void UdsCfg::bindVariables(const QMap<int, double> &values)
{
    for (UdsExprVar *var : std::as_const(m_exprVars)) {
        if (var->varType != UdsExprVar::Linked)
            continue;
        const auto it = values.constFind(var->linkedId);
        if (it != values.cend()) {
            var->value = it.value();
            continue;
        }
        var->value = udsMissingValue;
        qCritical() << "User-defined signal" << name << "Variable" << var->varName
                    << "No linked signal with step:mass/id" << udsStepOf(var->linkedId) << ":"
                    << udsSignalOf(var->linkedId) << var->linkedName;
    }
}

double UdsCfg::evaluate()
{
    // A value the run does not hold is never computed with.
    for (const UdsExprVar *var : std::as_const(m_exprVars)) {
        if (var->varType == UdsExprVar::Linked && var->value == udsMissingValue)
            return udsMissingValue;
    }
    if (!m_refusal.isEmpty()) {
        qCritical() << "Signal" << name << ". Errors in expression" << loggedExpr(m_mathExpr)
                    << ":" << m_refusal;
        reportLater(m_refusal);
        return udsMissingValue;
    }
    try {
        const double result = m_parser->Eval();
        if (std::isfinite(result))
            return result;
        // A division by zero or a root of a negative number gives no value
        // either: an infinity or NaN would reach tables, files and scales.
        qCritical() << "Signal" << name << ". Expression" << m_mathExpr
                    << "gives no finite value:" << result;
        reportLater(tr("The result is not a finite number."));
        return udsMissingValue;
    } catch (const mu::ParserError &e) {
        const QString msg = fromMu(e.GetMsg());
        qCritical() << "Signal" << name << ". Errors in expression" << fromMu(e.GetExpr()) << ":"
                    << msg;
        reportLater(msg);
        return udsMissingValue;
    }
}

void UdsCfg::linkedIds(QList<int> &ids) const
{
    for (const UdsExprVar *var : m_exprVars) {
        if (var->varType == UdsExprVar::Linked)
            ids.append(var->linkedId);
    }
}

QString UdsCfg::title() const
{
    return unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit);
}

QString UdsCfg::exprText() const
{
    QString vars;
    for (const UdsExprVar *var : m_exprVars)
        vars += var->text() + QLatin1Char(' ');
    return QStringLiteral("Expr: %1; %2").arg(m_mathExpr, vars);
}

void UdsCfg::toJson(QJsonObject &json) const
{
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name);
    if (!unit.isEmpty())
        json.insert(QStringLiteral("unit"), unit);
    json.insert(QStringLiteral("selected"), selected);
    json.insert(QStringLiteral("alignment"), alignment);
    curveAttrs.toJson(json);
    // The file says which form it keeps. A text the parser refuses for its
    // length or that could not be read is kept as it came, and so is not
    // marked.
    if (m_storedAsWritten || udsExprTooLong(m_mathExpr)) {
        json.insert(QStringLiteral("mathExpr"), m_mathExpr);
    } else if (!m_mathExpr.isEmpty()) {
        json.insert(QStringLiteral("mathExpr"),
                    udsConvertExpr(m_mathExpr, UdsExprForm::ofLocale(QLocale()), UdsExprForm::c()));
        json.insert(QStringLiteral("mathExprForm"), cFormMark);
    }
    QJsonArray vars;
    for (const UdsExprVar *var : m_exprVars) {
        QJsonObject object;
        var->toJson(object);
        vars.append(object);
    }
    if (!vars.isEmpty())
        json.insert(QStringLiteral("exprVars"), vars);
}

void UdsCfg::fromJson(const QJsonObject &json)
{
    const auto integer = [](const QJsonValue &v, int otherwise) {
        const double d = v.toDouble();
        return v.isDouble() && d == double(int(d)) ? int(d) : otherwise;
    };
    if (json.contains(QStringLiteral("id")))
        id = integer(json.value(QStringLiteral("id")), 0);
    if (json.contains(QStringLiteral("name")))
        name = json.value(QStringLiteral("name")).toString();
    if (json.contains(QStringLiteral("unit")))
        unit = json.value(QStringLiteral("unit")).toString();
    if (json.contains(QStringLiteral("selected")))
        selected = json.value(QStringLiteral("selected")).toBool(false);
    if (json.contains(QStringLiteral("alignment")))
        alignment = integer(json.value(QStringLiteral("alignment")), 1);
    curveAttrs.fromJson(json);
    // The variables are read first: telling the form of an older file's
    // expression takes a trial evaluation with them.
    QList<UdsExprVar *> vars;
    for (const QJsonValue &v : json.value(QStringLiteral("exprVars")).toArray()) {
        const QJsonObject object = v.toObject();
        if (object.isEmpty())
            continue;
        auto *var = new UdsExprVar;
        var->fromJson(object);
        vars.append(var);
    }
    if (json.contains(QStringLiteral("mathExpr"))) {
        const QString stored = json.value(QStringLiteral("mathExpr")).toString();
        const std::optional<QString> expr = desktopFormOfStored(
            stored, json.value(QStringLiteral("mathExprForm")).toString() == cFormMark, vars);
        if (expr) {
            setMathExpr(*expr);
        } else {
            qCritical() << "User-defined signal" << name << "Expression of the file kept unread:"
                        << loggedExpr(stored);
            keepStoredExpr(stored);
        }
    }
    clearExprVars();
    for (UdsExprVar *var : std::as_const(vars))
        addExprVar(var);
}

// How the desktop writes an expression's separators, with an example.
static QString udsExprFormHint()
{
    const UdsExprForm form = UdsExprForm::ofLocale(QLocale());
    const QString example = udsConvertExpr(QStringLiteral("max(a, 2.5)"), UdsExprForm::c(), form);
    return form.decimal == ','
        ? UdsCfg::tr("With the desktop's number format, a function's arguments are separated "
                     "by \";\" and numbers take a decimal comma, as in %1.")
              .arg(example)
        : UdsCfg::tr("With the desktop's number format, a function's arguments are separated "
                     "by \",\" and numbers take a decimal point, as in %1.")
              .arg(example);
}

QString udsCheckExpression(const QString &expr, const QList<UdsExprVar *> &vars)
{
    const UdsExprForm form = UdsExprForm::ofLocale(QLocale());
    if (udsExprTooLong(expr))
        return UdsCfg::tr("The expression is too long: it must be shorter than %L1 characters.")
            .arg(udsMaxExprLength);
    // The parser would read the point as a thousands mark (0.001 as 1) or
    // refuse it with a message that does not say why.
    const QString pointed = udsNumberWithPoint(expr, form);
    if (!pointed.isEmpty())
        return UdsCfg::tr("The number \"%1\" holds a \".\". With the desktop's number format, "
                          "numbers take a decimal comma and no thousands marks, as in 0,001.")
            .arg(pointed);
    int results = 0;
    const QString msg = checkExpression(expr, vars, form, &results);
    // Of several results the parser keeps the last: a mistaken separator
    // would pass unseen.
    if (msg.isEmpty() && results > 1)
        return UdsCfg::tr("The expression gives %1 values, but a signal has one.").arg(results)
            + QLatin1Char('\n') + udsExprFormHint();
    if (msg.isEmpty() || !(expr.contains(QLatin1Char(',')) || expr.contains(QLatin1Char(';'))))
        return msg;
    return msg + QLatin1Char('\n') + udsExprFormHint();
}

QString udsCheckVarName(const QString &name)
{
    mu::Parser parser;
    double value = 1.0;
    try {
        parser.DefineVar(name.toStdString(), &value);
    } catch (const mu::ParserError &e) {
        // muParser leaves the refused name out of this message.
        QString msg = fromMu(e.GetMsg());
        if (e.GetToken().empty())
            msg.replace(QLatin1String("\"\""), QLatin1Char('"') + name + QLatin1Char('"'));
        return msg;
    }
    return QString();
}
