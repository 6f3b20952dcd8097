#include "provisioning/chosenList.h"

#include "database/dsnFile.h"

void ChosenList::SetConnection(std::string path) {
    // A new choice connects afresh, even to the same data source.
    database_.reset();
    if (serials::isDataSourceFile(path))
        database_ = std::make_unique<serials::DatabaseList>(std::move(path));
    else
        workbook_.SetConnection(std::move(path));
}
