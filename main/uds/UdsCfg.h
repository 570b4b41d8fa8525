#pragma once

#include "PlotAttributes.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

namespace mu {
class Parser;
}

// Value of a signal that could not be fetched or computed.
inline constexpr double udsMissingValue = -99999.0;

// Linked signal ids: the step index in the high 16 bits, the signal number
// (a mass, or an auxiliary signal id) in the low 16 bits.
inline constexpr int udsStepOf(int linkedId) { return linkedId >> 16; }
inline constexpr int udsSignalOf(int linkedId) { return linkedId & 0xFFFF; }
inline constexpr int udsLinkedId(int step, int signal) { return step * 65536 + signal; }

// One variable of a signal's expression: a constant or a link to a signal of
// the run.
struct UdsExprVar
{
    enum Type { Linked = 0, Constant = 1 };

    void toJson(QJsonObject &json) const;
    void fromJson(const QJsonObject &json);
    QString text() const;

    QString varName;
    int varType = Linked;
    int linkedId = 0;
    QString linkedName;
    double constValue = 0.0;
    // The parser reads linked variables from here.
    double value = udsMissingValue;
};

// The definition of one user-defined signal: name, unit, expression and the
// expression's variables, bound into a parser of its own.
class UdsCfg : public QObject
{
    Q_OBJECT

public:
    explicit UdsCfg(QObject *parent = nullptr);
    // Copies all but the curve attributes.
    explicit UdsCfg(const UdsCfg &other);
    ~UdsCfg() override;

    // Takes the record over.
    void addExprVar(UdsExprVar *var);
    void clearExprVars();
    void setMathExpr(const QString &expr);
    void bindVariables(const QMap<int, double> &values);
    double evaluate();
    void linkedIds(QList<int> &ids) const;
    QString title() const;
    QString exprText() const;
    void toJson(QJsonObject &json) const;
    void fromJson(const QJsonObject &json);

    const QList<UdsExprVar *> &exprVars() const { return m_exprVars; }

    // The longest name and unit the signal editor takes: the signal tables
    // have room for a title of both. Longer ones from a file are kept.
    static constexpr int maxNameLength = 16;
    static constexpr int maxUnitLength = 8;

    int id = 0;
    QString name;
    QString unit;
    bool selected = true;
    int alignment = 1;
    KvbQtPlot::CurveAttributes curveAttrs;

    QString mathExpr() const { return m_mathExpr; }
    // Why the expression is an older file's text kept as the file has it
    // (neither evaluated nor rewritten until it is edited); else empty.
    QString exprNote() const;

    // Chooses the parsers' separators from the program's locale. muParser
    // keeps the decimal and thousands separators for the whole process.
    static void applyLocaleSeparators(mu::Parser &parser);

Q_SIGNALS:
    void error(int id, QString msg);

private:
    void createParser();
    void defineVar(UdsExprVar *var);
    void reportLater(const QString &msg);
    void keepStoredExpr(const QString &stored);

    QString m_mathExpr;
    // The expression is the file's text, not in the desktop's form.
    bool m_storedAsWritten = false;
    // The parser's message when it refused the expression outright.
    QString m_refusal;
    QList<UdsExprVar *> m_exprVars;
    std::unique_ptr<mu::Parser> m_parser;
};

// Test-parses an expression in the desktop's form with every variable bound
// to 1 (constants with their values), as a definition would evaluate it.
// Returns what is wrong for the user to read: muParser's message, more than
// one result, a point in a number where numbers take a decimal comma, or a
// text too long; an empty text when the expression gives one value.
QString udsCheckExpression(const QString &expr, const QList<UdsExprVar *> &vars);

// muParser's message when it refuses the name as a variable, else empty.
QString udsCheckVarName(const QString &name);
