// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/printing/CupsJobs.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace cupsjobs {

// Helpers that read back print jobs from a CUPS server. run launches an external tool and returns
// its standard output. jobRecord asks the server for one job's attributes over IPP. waitForJob
// polls jobRecord until the job stops, then looks for the PDF the queue wrote in the CUPS_OUT
// directory. renderPage rasterises a PDF's first page through run. Problems are reported as
// non-fatal gtest failures, so callers get empty results rather than exceptions.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Waits at most 60 seconds; a timeout or a nonzero exit adds a test failure carrying the
    // tool's stderr and returns an empty string.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

JobRecord jobRecord(int id) {
    JobRecord r;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QByteArrayLiteral("ipp://localhost/jobs/") + QByteArray::number(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest takes over the request, so only the response is freed here; with no response
    // the record keeps its defaults.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return r;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        r.state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
    if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
        r.copies = ippGetInteger(a, 0);
    // IPP_TAG_ZERO matches the attribute whatever its value tag.
    if (ipp_attribute_t* a = ippFindAttribute(response, "print-color-mode", IPP_TAG_ZERO))
        r.colourMode = QString::fromUtf8(ippGetString(a, 0, nullptr));
    if (ipp_attribute_t* a = ippFindAttribute(response, "media", IPP_TAG_ZERO))
        r.media = QString::fromUtf8(ippGetString(a, 0, nullptr));
    if (ipp_attribute_t* a = ippFindAttribute(response, "orientation-requested", IPP_TAG_ENUM))
        r.orientation = ippGetInteger(a, 0);
    ippDelete(response);
    return r;
}

Printed waitForJob(const QString& jobName) {
    // The id is the text after the last hyphen, so "FramellaPDF-17" gives 17; a name with no
    // numeric tail gives 0 and fails the check.
    const int id = jobName.section(QLatin1Char('-'), -1).toInt();
    EXPECT_GT(id, 0) << jobName.toStdString();
    Printed out;
    const bool done = QTest::qWaitFor(
        [&] {
            out.record = jobRecord(id);
            // Any state from stopped upward ends the wait; only completed passes the check below.
            return out.record.state >= IPP_JSTATE_STOPPED;
        },
        60000);
    EXPECT_TRUE(done) << "job " << id << " did not finish";
    EXPECT_EQ(out.record.state, IPP_JSTATE_COMPLETED) << "job " << id;
    const QDir outDir(qEnvironmentVariable("CUPS_OUT"));
    // Any file ending in job_<id>.pdf matches; exactly one is expected.
    const QStringList files = outDir.entryList({QStringLiteral("*job_%1.pdf").arg(id)}, QDir::Files);
    EXPECT_EQ(files.size(), 1) << "PDF of job " << id << " in " << outDir.path().toStdString();
    if (!files.isEmpty())
        out.pdf = outDir.filePath(files.front());
    return out;
}

QImage renderPage(const QString& pdf, const QString& folder, int dpi) {
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
    // With -singlefile pdftoppm writes prefix.png without a page number; if the tool failed, the
    // missing file yields a null image.
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace cupsjobs
