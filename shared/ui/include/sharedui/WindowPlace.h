#pragma once

// Where a program keeps its main window's size and place for the user: the "Window" group of
// $XDG_CONFIG_HOME/vesk/<program>.ini. A window keeps more there (a divider) through settings().

#include <QSettings>

class QWidget;

namespace SharedUi {

class WindowPlace {
public:
    explicit WindowPlace(const QString& program);

    // Nothing happens when nothing was saved yet: the window keeps its first size.
    void restore(QWidget& window);
    void save(const QWidget& window);

    QSettings& settings() { return settings_; }

private:
    QSettings settings_;
};

} // namespace SharedUi
