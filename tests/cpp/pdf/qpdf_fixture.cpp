// Passes PDF bytes through qpdf in memory: each function parses its input, writes it again through
// a configured writer and copies out the result, so no file touches the disk. The define must
// precede the qpdf headers, which read it; 4 drops the old PointerHolder in favour of
// std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include "qpdf_fixture.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace tarnwick::pdf::testing {

std::string encrypt_pdf(const std::string& pdf, const char* user, const char* owner,
                        int revision) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile("fixture", pdf.data(), pdf.size());
  QPDFWriter w(q);
  w.setOutputMemory();
  if (revision == 2) {
    w.setR2EncryptionParametersInsecure(user, owner, true, true, true, true);
  } else if (revision == 3) {
    w.setR3EncryptionParametersInsecure(user, owner, true, true, true, true, true, true,
                                        qpdf_r3p_full);
  } else if (revision == 4 || revision == -4) {
    // The last two flags are metadata encryption and AES: 4 turns both on, while -4 gives RC4 with
    // the metadata left unencrypted.
    w.setR4EncryptionParametersInsecure(user, owner, true, true, true, true, true, true,
                                        qpdf_r3p_full, revision == 4, revision == 4);
  } else if (revision == 5) {
    w.setR5EncryptionParameters(user, owner, true, true, true, true, true, true, qpdf_r3p_full, true);
  } else {
    // Any revision not matched above ends up here too.
    w.setR6EncryptionParameters(user, owner, true, true, true, true, true, true, qpdf_r3p_full, true);
  }
  w.write();
  // The buffer exists only once write() has finished.
  auto buf = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
}

std::string pack_objects(const std::string& pdf) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile("fixture", pdf.data(), pdf.size());
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setObjectStreamMode(qpdf_o_generate);
  w.setCompressStreams(true);
  w.write();
  auto buf = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
}

}  // namespace tarnwick::pdf::testing
