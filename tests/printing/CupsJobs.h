// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cups/ipp.h>

/// Jobs sent to the private CUPS server of run_with_cups.sh, and the PDFs its queue writes: what
/// the printing tests and the picture road test read back, as a person would see it on paper.
namespace cupsjobs {

/// Runs a tool and gives its output; a tool that fails fails the calling test.
QString run(const QString& program, const QStringList& args);

/// What CUPS recorded for a job.
struct JobRecord {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    int copies = 0;
    QString colourMode;
    QString media;
    int orientation = 0;
};
JobRecord jobRecord(int id);

/// A printed job: what CUPS recorded and the PDF the queue wrote.
struct Printed {
    JobRecord record;
    QString pdf;
};
/// Waits (at most a minute) for the job named `jobName` ("Queue-<id>") to finish; fails the calling
/// test unless it completed and its PDF is there.
Printed waitForJob(const QString& jobName);

/// The PDF's first page rendered at `dpi`, in `folder`.
QImage renderPage(const QString& pdf, const QString& folder, int dpi);

} // namespace cupsjobs
