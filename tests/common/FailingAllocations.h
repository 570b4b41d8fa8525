#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a child process whose allocations are meant to fail:
// under AddressSanitizer too a failed allocation returns to the program,
// which has to handle it.
inline QProcessEnvironment environmentWhereAllocationsMayFail()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asanOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asanOptions + (asanOptions.isEmpty() ? "" : ":")
                           + QStringLiteral("allocator_may_return_null=1"));
    return environment;
}
