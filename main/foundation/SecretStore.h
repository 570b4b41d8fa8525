#pragma once

#include <QString>

// Where saved instrument passwords live instead of the settings file: the
// system's secret service in the program, fakes in the tests.
class SecretStore
{
public:
    enum Result {
        Ok,
        NotFound,
        NoService, // no secret service, or it did not answer in time
    };

    virtual ~SecretStore() = default;

    virtual Result read(const QString &key, QString &secret) = 0;
    virtual Result write(const QString &key, const QString &secret) = 0;
    virtual Result remove(const QString &key) = 0;
};
