// The document a run ends in, as the faces that drive a run start and follow it.
#pragma once

#include <memory>
#include <string>

#include "capture/RunEnd.h"
#include "capture/RunSettings.h"
#include "document/DocumentJob.h"

// How often a face looks at the document being made, to show its progress and learn its end.
constexpr int kDocumentPollMs = 200;

// Starts the document the settings ask for, of the frames the run saved, on a thread of its
// own. Null when none is asked for or no frame was saved; null with the reason in error when the
// job could not start.
std::unique_ptr<DocumentJob> StartRunDocument(const RunSettings& settings,
                                              const SavedFrames& frames, std::string& error);

// The progress in the words the caption shows: "PDF: page 3 of 10", "PDF: text of page 3 of 10".
std::string DocumentProgressText(const DocumentJob::Status& status);

// What the user is told when the document failed.
std::string DocumentFailureText(const std::string& path, const std::string& error);
