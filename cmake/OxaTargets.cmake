# Precompiled header with the Qt and standard headers nearly every file uses. Each target builds
# its own, because targets differ in Qt modules and so in definitions.
set(OXA_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QVariant>
  <QtCore/QByteArray>
  <QtCore/QObject>
  <QtCore/QDateTime>
  <memory>
  <functional>
  <vector>
  <stdexcept>
)

function(oxa_use_pch target)
  target_precompile_headers(${target} PRIVATE ${OXA_PCH_HEADERS})
endfunction()
