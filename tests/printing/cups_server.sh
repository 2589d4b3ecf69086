#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A private CUPS server for the printing tests, with one PDF queue. It never touches the machine's
# own CUPS: its configuration, spool, logs, socket and output folder all live in one temporary
# folder, and the PDF backend's configuration file is swapped in only inside the server's own mount
# namespace.
#
#   source cups_server.sh
#   cups_start [QUEUE...]   starts cupsd, adds each queue (default "FramellaPDF"), exports
#                           CUPS_SERVER, CUPS_DIR and CUPS_OUT (the folder the PDFs land in)
#   cups_stop               stops the server and removes its folder
#
# Needs root (the PDF backend runs as root) and a kernel that allows private mount namespaces.

cups_start() {
    local queues=("$@")
    [ ${#queues[@]} -eq 0 ] && queues=(FramellaPDF)
    CUPS_DIR=$(mktemp -d /tmp/framella-cups.XXXXXX)
    chmod 755 "$CUPS_DIR"
    mkdir -p "$CUPS_DIR"/{etc/ppd,spool/tmp,state,cache,log,out,pdfspool}
    chmod 1777 "$CUPS_DIR/spool/tmp" "$CUPS_DIR/out" "$CUPS_DIR/pdfspool"
    chmod 710 "$CUPS_DIR/spool"
    chgrp lp "$CUPS_DIR/spool" "$CUPS_DIR/cache" "$CUPS_DIR/state" 2>/dev/null || true
    chmod 775 "$CUPS_DIR/cache" "$CUPS_DIR/state"
    CUPS_OUT="$CUPS_DIR/out"
    CUPS_SERVER="$CUPS_DIR/cups.sock"

    cat >"$CUPS_DIR/etc/cupsd.conf" <<CONF
LogLevel info
Listen $CUPS_SERVER
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobHistory Yes
PreserveJobFiles Yes
PageLogFormat "%p %j %u copies=%{copies} print-color-mode=%{print-color-mode} media=%{media} orientation-requested=%{orientation-requested} page=%P count=%C"
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cat >"$CUPS_DIR/etc/cups-files.conf" <<CONF
SystemGroup root
ServerRoot $CUPS_DIR/etc
RequestRoot $CUPS_DIR/spool
TempDir $CUPS_DIR/spool/tmp
StateDir $CUPS_DIR/state
CacheDir $CUPS_DIR/cache
AccessLog $CUPS_DIR/log/access_log
ErrorLog $CUPS_DIR/log/error_log
PageLog $CUPS_DIR/log/page_log
FileDevice No
Sandboxing Relaxed
CONF
    cat >"$CUPS_DIR/cups-pdf.conf" <<CONF
Out $CUPS_OUT
AnonDirName $CUPS_OUT
Spool $CUPS_DIR/pdfspool
Grp root
Log $CUPS_DIR/log
LogType 3
Label 1
TitlePref 1
GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="%s" -dAutoRotatePages=/None -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode -dPDFSETTINGS=/prepress -dDownsampleColorImages=false -dDownsampleGrayImages=false -dDownsampleMonoImages=false -c -f %s
CONF
    # The backend reads its configuration from a fixed path; bind our file over it in a mount
    # namespace that only this cupsd and its children see.
    unshare --mount --propagation private sh -c \
        'mount --bind "$1/cups-pdf.conf" /etc/cups/cups-pdf.conf && exec /usr/sbin/cupsd -f -c "$1/etc/cupsd.conf" -s "$1/etc/cups-files.conf"' \
        sh "$CUPS_DIR" >"$CUPS_DIR/log/cupsd.out" 2>&1 &
    CUPS_PID=$!
    export CUPS_SERVER CUPS_DIR CUPS_OUT CUPS_PID
    local i
    for i in $(seq 1 100); do
        [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break
        if ! kill -0 "$CUPS_PID" 2>/dev/null; then
            echo "cupsd did not start:" >&2
            cat "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log" >&2 2>/dev/null
            return 1
        fi
        sleep 0.1
    done
    if ! lpstat -r >/dev/null 2>&1; then
        echo "cupsd did not answer on $CUPS_SERVER" >&2
        return 1
    fi
    local q
    for q in "${queues[@]}"; do
        lpadmin -p "$q" -v "cups-pdf:/" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
            -o pdftops-renderer-default=pdftocairo -E 2>/dev/null || return 1
    done
}

cups_stop() {
    [ -n "${CUPS_PID:-}" ] || return 0
    kill "$CUPS_PID" 2>/dev/null
    wait "$CUPS_PID" 2>/dev/null
    rm -rf "$CUPS_DIR"
    unset CUPS_PID CUPS_DIR CUPS_OUT CUPS_SERVER
}
