#pragma once

// Least form of the user-defined signals dock until its own work lands:
// the constructor, signals and calls the main window makes, nothing more.

#include <QDockWidget>
#include <QJsonObject>

class ConfigurationManager;
class Preferences;
class QMenu;
class UdsDataManager;

// The dock of one user-defined signal group. Its view object is kept as
// given, so that a saved view comes back unchanged.
class UdsDock : public QDockWidget
{
    Q_OBJECT

public:
    UdsDock(int groupId, ConfigurationManager *configurations, UdsDataManager *data, Preferences *preferences,
            QWidget *parent);

    int groupId() const { return m_groupId; }
    QMenu *menu() const { return m_menu; }
    void resetContent(bool deleteSignals);
    // 0, or the code of a view it cannot take.
    int loadView(const QJsonObject &view);
    void saveView(QJsonObject &view) const;
    bool isViewModified() const { return m_modified; }
    void setViewModified(bool modified) { m_modified = modified; }

Q_SIGNALS:
    void showed(bool checked);
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int m_groupId;
    QMenu *m_menu = nullptr;
    QJsonObject m_view;
    bool m_modified = false;
};
