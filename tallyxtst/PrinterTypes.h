#pragma once

#include <string>

// Texts of fiscal-storage document types and FN error codes.
std::string FNFindDocumentTypeToStr(int documentType);
std::string FNStatusDocumentTypeToStr(int documentType);
std::string GetFNErrorDescription(int code);
