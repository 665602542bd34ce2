#pragma once
// Where the host shows the run's progress line: the title of the window or the terminal,
// and headless, stderr once per point when stderr is a terminal (a log file or a pipe gets
// nothing, so scripted runs keep their stderr for what went wrong).
#include "platform/progress_title.h"
#include "platform/progress_watch.h"

ProgressWatch::Publish progress_publisher(ProgressTitle& title, bool to_stderr);
