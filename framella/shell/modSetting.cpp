// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/shell/modSetting.h"

#include "framella/shell/modINI.h"

modSetting::modSetting(modINI& ini) : m_ini(ini) {}

SettingRecord modSetting::LoadSetting() const {
    SettingRecord r;
    r.ExternalViewer = m_ini.GetINIString(kSection, kKeyViewer, QString(), QString());
    r.ExternalEditor = m_ini.GetINIString(kSection, kKeyEditor, QString(), QString());
    r.ExternalPrinter = m_ini.GetINIString(kSection, kKeyPrinter, QString(), QString());
    return r;
}

void modSetting::StoreSetting(const SettingRecord& record) {
    // One replacement of the file for the three keys: a failure leaves the file, the record in force
    // and the list as they were.
    m_ini.SetINIValues({{kSection, kKeyViewer, record.ExternalViewer},
                        {kSection, kKeyEditor, record.ExternalEditor},
                        {kSection, kKeyPrinter, record.ExternalPrinter}},
                       QString());
    m_current = record;
    if (m_listener)
        m_listener(m_current);
}
