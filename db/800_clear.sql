-- Clearing the database (the back office's "清空数据"). Each runs in the caller's transaction:
-- a failure leaves every row where it was. truncate takes the tables' locks, so a clearing waits
-- for the sessions that are writing them, and it is not held up by the posted-document triggers.

-- Business data gone: documents and their lines, stock with its history, re-pricing, orders, payments, cash and
-- the number counters. Master data, users and rights stay.
create or replace function usp_ClearApart() returns void
language plpgsql as $$
begin
    truncate table OperateMst, OperateDtl, CheckDtl, Store, StoreMove, StoreMonth, StoreReplay, PartnerMonth, ChangePrice,
                   OrderMst, OrderDtl, Pay, Cash, Code_Counter
        restart identity;
end;
$$;

-- Everything gone; the rows of the system itself come back as on a new database, so the next
-- start is a first run (the login adds the administrator, the main window the retail customer).
-- FunctionTree and ColumnTranslate are the system's own and no window writes them.
create or replace function usp_ClearAll() returns void
language plpgsql as $$
begin
    perform usp_ClearApart();
    truncate table Company, Options, UserList, UserFunction, Operator, Department, OperateType,
                   Customer, Member, TypeTree, UnitType, Unit, Material, QuotedPrice
        restart identity;
    insert into Options default values;
end;
$$;
