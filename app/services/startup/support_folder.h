#pragma once

#include <string>
#include <string_view>

namespace korvel::app {

// The application-support folder's path below the user's roaming data folder: a level
// named after the company (left out when there is none) and one named after the product
// (the program's file name without its extension when there is none), each name made safe
// by supportFolderName.
std::string applicationSupportPath(std::string_view roamingFolder, std::string_view company, std::string_view product,
                                   std::string_view programStem);

// A name fit for a folder: each of < > : " / \ | ? * becomes '_', trailing white space and
// dots go, and the name is cut to 255 characters.
std::string supportFolderName(std::string_view name);

}  // namespace korvel::app
