/*
 * Keeps at most one dialog in step with one flag: each change of the watched field runs follow(),
 * which compares the flag with m_dialog and then builds, rejects or leaves the dialog alone.
 */
#include "Shell/FlagDialog.h"

namespace velmora {

FlagDialog::FlagDialog(Model& model, Model::Field field, std::function<bool(const Model&)> flag,
                       std::function<void(Model&, bool)> setFlag, DialogBuilder builder, QWidget* window)
    : QObject(window),
      m_model(model),
      m_field(field),
      m_flag(std::move(flag)),
      m_setFlag(std::move(setFlag)),
      m_builder(std::move(builder)),
      m_window(window) {
    connect(&m_model, &Model::changed, this, [this](Model::Field changed) {
        if (changed == m_field) follow();
    });
    // A flag that is already true at construction sends no change, so it is checked once here.
    follow();
}

void FlagDialog::follow() {
    const bool wanted = m_flag(m_model);
    if (!wanted) {
        if (m_dialog) m_dialog->reject();
        return;
    }
    if (m_dialog) return;
    if (!m_builder) {
        m_setFlag(m_model, false);
        return;
    }
    m_dialog = m_builder(m_model, m_window);
    if (!m_dialog) {
        m_setFlag(m_model, false);
        return;
    }
    // Deletion on close clears the QPointer, so the next true flag builds a new dialog.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QDialog::finished, this, [this] { m_setFlag(m_model, false); });
    m_dialog->open();
}

} // namespace velmora
