// Step 6 of a photo browser: the 3D viewer, its photo list and the banner written beside the
// photos, with the wall's size and a shortcut to it.
#pragma once

#include "app/wizard/ui/COutputPage.h"

class QButtonGroup;
class QToolButton;

namespace platform {
class CIntSpinButton;
}

namespace app {

using platform::CIntSpinButton;

class CBrowsePage : public COutputPage {
    Q_OBJECT
public:
    CBrowsePage();

    int banner = 1; // 0 an image, 1 the title and subtitle
    std::string title = "Pictures";
    std::string subtitle = "By Tessaline";
    std::string bannerImage;
    int columns = 20;
    int rows = 1;
    int width = 640;
    int height = 480;
    int flip = 1;
    int shortcut = 1;
    int desktop = 0;

    // The banner radios: the title and subtitle are usable exactly with the text banner.
    void OnBannerKind();
    // The shortcut check: "On the Desktop" is usable exactly while it is checked.
    void OnShortcut();
    // The banner button: an image file chosen and shown.
    void OnBannerImage();
    // Shows the banner image on its button, or the built-in picture when there is none to show;
    // with report, an image that cannot be shown is reported.
    void ShowBannerImage(bool report);

    // Ranges of the wall's numbers.
    static constexpr int kMinColumns = 6, kMaxColumns = 1000;
    static constexpr int kMinRows = 1, kMaxRows = 10;
    static constexpr int kMinSide = 200, kMaxSide = 1500;

protected:
    void LoadPageMembers(const ProjectSettings& record) override;
    void SavePageMembers(ProjectSettings& record) override;
    bool DoPageDataExchange(bool save) override;
    bool CheckBeforeRun() override;
    void PageSetActive() override;
    void OnRunCompleted() override;

private:
    void enableBannerText();

    QButtonGroup* bannerKind_;
    QWidget* titleLabel_;
    QLineEdit* title_;
    QWidget* subtitleLabel_;
    QLineEdit* subtitle_;
    QToolButton* bannerButton_;
    QLineEdit* columns_;
    QLineEdit* rows_;
    QLineEdit* width_;
    QLineEdit* height_;
    CIntSpinButton* columnsSpin_;
    CIntSpinButton* rowsSpin_;
    CIntSpinButton* widthSpin_;
    CIntSpinButton* heightSpin_;
    QCheckBox* flip_;
    QCheckBox* shortcut_;
    QCheckBox* desktop_;
};

} // namespace app
