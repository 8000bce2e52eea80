// The Configuration dialog (template 163): the general options of the
// settings record, each control found by its id as objectName. The values
// live in a ConfigurationModel; OK hands its copy back to the caller.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "viewer/shell/configuration_model.h"

namespace kdx::viewer {

class MessageBoxService;

class CKDXConfigurationDlg : public QDialog {
    Q_OBJECT
public:
    struct Services {
        MessageBoxService* boxes = nullptr;
        // The standard colour chooser, opened with the colour given; true
        // when a colour was chosen into it.
        std::function<bool(int32_t& colour)> chooseColor;
        // The IP Address Register; its button is disabled without it.
        std::function<std::unique_ptr<IpAddressRegister>()> makeIpRegister;
    };

    CKDXConfigurationDlg(const KdxSettings& settings, const NetDetectionSettings& net, Services services,
                         QWidget* parent = nullptr);

    const ConfigurationModel& Model() const { return model_; }

    // Tells about a restart when needed and closes with OK. The controls
    // write into the copy as they change.
    void accept() override;

private:
    void AddCheck(int id, const char* label, int32_t& field);
    void AddRadios(std::initializer_list<std::pair<int, const char*>> ids, int32_t& field,
                   std::initializer_list<int32_t> values);
    void ChooseColor(int32_t& field);

    ConfigurationModel model_;
    Services services_;
};

}  // namespace kdx::viewer
