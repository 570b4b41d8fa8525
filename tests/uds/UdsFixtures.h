#pragma once

#include "uds/UdsCfg.h"
#include "uds/UdsData.h"

#include <QLocale>

// Sets the program's locale for one case and restores the C locale.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

inline UdsExprVar *linkedVar(const QString &name, int id, const QString &linkedName = QString())
{
    auto *var = new UdsExprVar;
    var->varName = name;
    var->linkedId = id;
    var->linkedName = linkedName;
    return var;
}

inline UdsExprVar *constantVar(const QString &name, double value)
{
    auto *var = new UdsExprVar;
    var->varName = name;
    var->varType = UdsExprVar::Constant;
    var->constValue = value;
    return var;
}

// A signal named S<id> with its expression and variables.
inline UdsData *udsSignal(int id, const QString &expr, const QList<UdsExprVar *> &vars)
{
    auto *data = new UdsData;
    data->cfg()->id = id;
    data->cfg()->name = QStringLiteral("S%1").arg(id);
    data->cfg()->setMathExpr(expr);
    for (UdsExprVar *var : vars)
        data->cfg()->addExprVar(var);
    return data;
}
