#include "online/tls_backend.h"

#include <QSslSocket>

void load_tls_backend()
{
    // Asking whether TLS is available loads the backend plugin and initialises it.
    QSslSocket::supportsSsl();
}
