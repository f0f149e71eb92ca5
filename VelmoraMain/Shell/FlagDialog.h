// FlagDialog.h: one confirmation dialog driven by one flag of the model.
//
// When the flag turns true the builder makes the dialog and it opens window-
// modal with open() (never exec(), so the event loop and the model go on).
// However the dialog closes, the flag is reset. If the flag is reset while
// the dialog is open, the dialog closes. With no builder, or a builder that
// makes no dialog (its value is absent), there is nothing to confirm, and
// the flag is reset at once.
#pragma once

#include "Model/Model.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

namespace velmora {

using DialogBuilder = std::function<QDialog*(Model& model, QWidget* parent)>;

class FlagDialog : public QObject {
    Q_OBJECT
public:
    FlagDialog(Model& model, Model::Field field, std::function<bool(const Model&)> flag,
               std::function<void(Model&, bool)> setFlag, DialogBuilder builder, QWidget* window);

    [[nodiscard]] QDialog* openDialog() const { return m_dialog; }

private:
    void follow();

    Model& m_model;
    Model::Field m_field;
    std::function<bool(const Model&)> m_flag;
    std::function<void(Model&, bool)> m_setFlag;
    DialogBuilder m_builder;
    QWidget* m_window;
    QPointer<QDialog> m_dialog;
};

} // namespace velmora
