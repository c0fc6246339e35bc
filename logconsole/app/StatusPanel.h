#pragma once

// One panel of the console's status bar: the shared panel, its image chosen by the index
// of the console's status images.

#include "sharedui/StatusPanel.h"

class StatusPanel : public SharedUi::StatusPanel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // -1: no image.
    void setImage(int statusImageIndex);
    int image() const { return image_; }

private:
    int image_ = -1;
};
