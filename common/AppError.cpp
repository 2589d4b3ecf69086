// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/AppError.h"

// what() reads "number: description", built once because it returns a pointer into this string.
AppError::AppError(int number, QString description, QString source)
    : m_number(number),
      m_description(std::move(description)),
      m_source(std::move(source)),
      m_what(QStringLiteral("%1: %2").arg(m_number).arg(m_description).toStdString()) {}
