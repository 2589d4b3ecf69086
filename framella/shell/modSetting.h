// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

#include <functional>

class modINI;

/// The three external-program command lines; copied field by field.
struct SettingRecord {
    QString ExternalViewer;
    QString ExternalEditor;
    QString ExternalPrinter;

    friend bool operator==(const SettingRecord&, const SettingRecord&) = default;
};

/// Loads and stores the settings record and keeps the one in force. Owned by the program object;
/// GUI thread only.
class modSetting {
public:
    static inline const QString kSection = QStringLiteral("Setting");
    static inline const QString kKeyViewer = QStringLiteral("External application- Viewer");
    static inline const QString kKeyEditor = QStringLiteral("External application- Editor");
    static inline const QString kKeyPrinter = QStringLiteral("External application- Printer");

    explicit modSetting(modINI& ini);

    SettingRecord LoadSetting() const;
    /// Writes the record, makes it the one in force and hands it to the listener (the main
    /// window's thumbnail list). When the INI file cannot be written it raises the AppError of
    /// modINI::SetINIValues and changes nothing.
    void StoreSetting(const SettingRecord& record);

    const SettingRecord& CurrentSetting() const { return m_current; }
    void SetCurrentSetting(const SettingRecord& record) { m_current = record; }

    /// Called by StoreSetting with the record now in force.
    void SetStoredListener(std::function<void(const SettingRecord&)> listener) { m_listener = std::move(listener); }

private:
    modINI& m_ini;
    SettingRecord m_current;
    std::function<void(const SettingRecord&)> m_listener;
};
