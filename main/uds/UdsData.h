#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QDateTime;
class UdsCfg;

// What a look-up of an absent signal or value gives.
inline constexpr double udsNoValue = -2147483648.0;

// The computed values of one user-defined signal, one value and one time per
// cycle, beside the signal's definition.
class UdsData : public QObject
{
    Q_OBJECT

public:
    explicit UdsData(QObject *parent = nullptr);
    // Takes the definition over; it may be null.
    UdsData(UdsCfg *cfg, QObject *parent);
    ~UdsData() override;

    void evaluate(const QMap<int, double> &values);
    void appendValue(double value) { m_values.append(value); }
    void appendTime(double seconds) { m_times.append(seconds); }
    void clear();
    // Room for n more cycles, ahead of a recomputation.
    void reserve(qsizetype n)
    {
        m_values.reserve(m_values.size() + n);
        m_times.reserve(m_times.size() + n);
    }
    double valueAt(int index) const;
    double timeAt(int index) const;
    int id() const;
    QString name() const;
    void toJson(QJsonObject &json) const;
    void fromJson(const QJsonObject &json);

    UdsCfg *cfg() const { return m_cfg; }
    const QList<double> &values() const { return m_values; }
    const QList<double> &times() const { return m_times; }

Q_SIGNALS:
    void error(int id, QString msg);

private:
    void adopt(UdsCfg *cfg);

    UdsCfg *m_cfg = nullptr;
    QList<double> m_values;
    QList<double> m_times;
};

// A group of signals by id, evaluated together with one set of collected
// values and stamped with one time per cycle.
class UdsGroupData : public QObject
{
    Q_OBJECT

public:
    explicit UdsGroupData(int id, QObject *parent = nullptr);
    ~UdsGroupData() override;

    int id() const { return m_id; }
    void insertSignal(int id, UdsData *data);
    void removeSignal(int id);
    void deleteAll();
    UdsData *data(int id) const { return m_signals.value(id); }
    UdsCfg *cfg(int id) const;
    double value(int id, int index) const;
    int dataCount() const;
    QList<int> idsWithAlignment(int alignment) const;
    void linkedIds(QList<int> &ids) const;
    void evaluateAll(const QMap<int, double> &values);
    void appendTime(double seconds);
    void clearData();
    bool isRunning() const;
    void toJson(QJsonArray &json) const;
    void fromJson(const QJsonArray &json);

    const QMap<int, UdsData *> &signalMap() const { return m_signals; }
    const QDateTime *scanStartTime() const { return m_scanStartTime; }
    void setScanStartTime(const QDateTime *time) { m_scanStartTime = time; }

private:
    int m_id;
    QMap<int, UdsData *> m_signals;
    const QDateTime *m_scanStartTime = nullptr;
};
