// Step 6 of a slideshow: the player and its script written beside the photos, with how the
// show plays and a shortcut to it.
#pragma once

#include "app/wizard/ui/COutputPage.h"

class QComboBox;

namespace app {

class CColorSwatch;

class CSlidePage : public COutputPage {
    Q_OBJECT
public:
    CSlidePage();

    int loop = 0;
    int random = 0;
    int fadeIn = 1;
    int effect = 0;
    int effectIndex = -1; // -1: none chosen
    int backgroundColor = 0; // 0x00BBGGRR
    int shortcut = 1;
    int desktop = 0;

    // The shortcut check: "On the Desktop" is usable exactly while it is checked.
    void OnShortcut();
    // The background colour button.
    void OnColor();

protected:
    void LoadPageMembers(const ProjectSettings& record) override;
    void SavePageMembers(ProjectSettings& record) override;
    bool DoPageDataExchange(bool save) override;
    void PageSetActive() override;
    void OnRunCompleted() override;

private:
    QCheckBox* loop_;
    QCheckBox* random_;
    QCheckBox* fadeIn_;
    QCheckBox* effect_;
    QComboBox* effectList_;
    CColorSwatch* colorButton_;
    QCheckBox* shortcut_;
    QCheckBox* desktop_;
};

} // namespace app
