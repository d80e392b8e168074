#pragma once
// What qpdf shares between all its documents in a process.

namespace qm::copy {

// Makes, on the calling thread, the state that qpdf shares between all its documents: its
// default logger, its crypto provider (whose digests make the identifiers of written files)
// and its source of random bytes, then writes and reads one small document for whatever else
// it makes on first use. qpdf makes each behind a guard of its own that ThreadSanitizer
// cannot see in the uninstrumented library, so two first uses on two threads read as a race;
// made here behind a guard of ours, every later use on any thread that called this is ordered
// after the making. (The guards of qpdf's own are sound: what this mends is what the checker
// sees.) Called by each entry of a layer that makes a qpdf document (the copy plan, the output
// document) and by each production before anything else; cheap after the first time.
void prepare_qpdf();

}  // namespace qm::copy
