#pragma once
// The classes behind the contracts of OXA_Basis.h that need no windows: the wait token, the viewer
// argument and the property bag. The drag object is in OXA_DragObject.h, the window-bound ones in
// OXA_Basis_ImpGUI.h.

#include "oxa_foundation_core_export.h"
#include "OXA_Basis.h"
#include "OXA_DragObject.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QCursor>

namespace oxa {

// The framework's wait token.
class TOxaWait final : public IOxaWaitToken {
 public:
  TOxaWait();
  ~TOxaWait() override;
  TOxaWait(const TOxaWait&) = delete;
  TOxaWait& operator=(const TOxaWait&) = delete;
  void RestoreCursor() override;

 private:
  const bool m_counted;
};

class TOXAObjectViewerArgument final : public IOXAObjectViewerArgument {
 public:
  std::shared_ptr<IInterface> GetExtraArgument() override { return m_extra; }
  int GetInteger1() override { return m_integer1; }
  int GetInteger2() override { return m_integer2; }
  bool GetFlag() override { return m_flag; }
  void SetExtraArgument(std::shared_ptr<IInterface> argument) override { m_extra = std::move(argument); }
  void SetInteger1(int value) override { m_integer1 = value; }
  void SetInteger2(int value) override { m_integer2 = value; }
  void SetFlag(bool value) override { m_flag = value; }

 private:
  int m_integer1 = 0;
  std::shared_ptr<IInterface> m_extra;
  int m_integer2 = 0;
  bool m_flag = false;
};

class TOxaSimpleVariantProperty final : public IOxaProperty {
 public:
  explicit TOxaSimpleVariantProperty(const QString& name) : m_name(name) {}
  QString GetName() override { return m_name; }
  QVariant GetValue() override { return m_value; }
  bool IsNull() override;
  void SetValue(const QVariant& value) override { m_value = value; }

 private:
  const QString m_name;
  QVariant m_value;
};

class OXA_FOUNDATION_CORE_EXPORT TOxaProperties final : public IOxaProperties {
 public:
  QVariant GetValue(const QString& name) override;
  void SetValue(const QString& name, const QVariant& value) override;
  bool IsNull(const QString& name) override;

  // The first property of that name (letter case ignored). When none is found: null, or with
  // required the internal error "Forventet å finne en egenskap med navn: ...".
  std::shared_ptr<IOxaProperty> FindProperty(const QString& name, bool required);
  int Count() const { return int(m_properties.size()); }
  std::shared_ptr<IOxaProperty> Property(int index) const;

 private:
  QList<std::shared_ptr<IOxaProperty>> m_properties;
};

}  // namespace oxa
