// The viewer's document: no data and no files; the framework's dirty flag.
// The backup player builds the same class as its own document.
#pragma once

namespace viewer {

class CCorvaneDoc {
 public:
  bool OnNewDocument() { return true; }
  void Serialize() {}
  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

 private:
  bool m_bModified = false;
};

}  // namespace viewer
