#pragma once

// Why the central database cannot be used, as far as the station can tell:
// each problem has its own remedy, which the program says in its own words
// (the texts are the program's, not this layer's).

enum class TCentralProblem {
    None,                  // it works
    ServerUnreachable,     // no server answers at that address, or the link broke
    WrongPassword,         // the server refused the password, or none was found for the role
    CertificateNotTrusted, // the TLS handshake failed: the server's certificate is not trusted (or it has no TLS)
    SchemaTooOld,          // the database's schema is older than this program needs, or missing
    RoleNotAllowed,        // the role is not a station's (or not allowed to log in, or to do this)
    Other,                 // anything else; the server's own message says what
};
