-- Statistics over the posted documents (see STOCK.md). Every procedure takes a date range whose
-- to-date counts as a whole day; a null bound leaves that side open. A null warehouse means all
-- warehouses. Amounts of trade lines are after the document's discount; costs are the lines'
-- booked Cost_Price (real) and the material's Std_Price (standard). Result columns keep the
-- letter case the windows name them with.

-- Posted lines of a kind in the range, with their partner, warehouse and figures; a line of a
-- document paid in cash is marked so.
create or replace function udf_StatisticsLines(p_CodeType varchar, p_FromDate timestamp, p_ToDate timestamp,
                                               p_DeptID varchar)
returns table (Customer_ID varchar, Is_Cash boolean, Operate_Type citext, Material_ID varchar, Color citext, Spec citext,
               Qty numeric, Amount numeric, Real_Cost numeric, Std_Cost numeric)
language sql
stable
as $$
    select m.Customer_ID, coalesce(m.Is_Cash, false), m.Operate_Type, d.Material_ID, d.Color, d.Spec,
           coalesce(d.Qty, 0),
           udf_AfterDiscount(coalesce(d.Amount, 0), m.Discount),
           coalesce(d.Qty, 0) * coalesce(d.Cost_Price, 0),
           coalesce(d.Qty, 0) * coalesce(t.Std_Price, 0)
      from OperateMst m
      join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID
      left join Material t on t.Material_ID = d.Material_ID
     where m.Is_Hung = false
       and m.Code_Type = p_CodeType
       and (p_FromDate is null or m.Operate_Date >= p_FromDate::date)
       and (p_ToDate is null or m.Operate_Date < p_ToDate::date + 1)
       and (p_DeptID is null or m.Department_ID = p_DeptID)
$$;

-- A partner's figures of a period: opening balance, trade amount, payments (cash paid with
-- documents included) and closing balance, so that final = begin + trade - payments; and the
-- real and standard cost of the period's lines. All partners at once, each line of the range
-- read once. Before the range only the documents that leave something owing count
-- (uv_PartnerDocument), the closed months through PartnerMonth.
create or replace function udf_PartnerStatistics(p_CustomerType varchar, p_CodeType varchar,
                                                 p_FromDate timestamp, p_ToDate timestamp)
returns table (Customer_ID varchar, Customer_No citext, Customer_Name citext,
               Begin_Amount numeric, Trade_Amount numeric, Pay_Amount numeric,
               Real_Cost numeric, Std_Cost numeric)
language sql
stable
as $$
    with cut as materialized (
        -- before the range: documents dated before the from-date (and within the to-date)
        select case when p_FromDate is not null then least(p_FromDate::date, p_ToDate::date + 1) end as Cut_Date
    ), parts as (
        select l.Customer_ID, null::numeric as Before_Docs, l.Amount as Trade,
               case when l.Is_Cash then l.Amount end as Paid, l.Real_Cost, l.Std_Cost
          from udf_StatisticsLines(p_CodeType, p_FromDate, p_ToDate, null) l
        union all
        -- closed months from PartnerMonth, the cut's own month from its documents
        select k.Customer_ID, k.Amount, null, null, null, null
          from PartnerMonth k, cut
         where k.Code_Type = p_CodeType and k.Month < date_trunc('month', cut.Cut_Date)
        union all
        select p.Customer_ID, p.Owed_Amount, null, null, null, null
          from uv_PartnerDocument p, cut
         where p.Code_Type = p_CodeType
           and p.Operate_Date >= date_trunc('month', cut.Cut_Date) and p.Operate_Date < cut.Cut_Date
    ), per as (
        select x.Customer_ID, sum(x.Before_Docs) as Before_Docs, sum(x.Trade) as Trade, sum(x.Paid) as Paid,
               sum(x.Real_Cost) as Real_Cost, sum(x.Std_Cost) as Std_Cost
          from parts x
         group by x.Customer_ID
    ), pays as (
        select y.Customer_ID,
               sum(y.Amount) filter (where p_FromDate is not null and y.Pay_Date < p_FromDate::date) as Before_Pay,
               sum(y.Amount) filter (where (p_FromDate is null or y.Pay_Date >= p_FromDate::date)
                                       and (p_ToDate is null or y.Pay_Date < p_ToDate::date + 1)) as Pay
          from Pay y
         group by y.Customer_ID
    ), figures as (
        select c.Customer_ID, c.Customer_No, c.Customer_Name, coalesce(c.Is_Deleted, false) as Is_Deleted,
               coalesce(c.Init_Amount, 0) + coalesce(p.Before_Docs, 0) - coalesce(y.Before_Pay, 0) as Begin_Amount,
               coalesce(p.Trade, 0) as Trade_Amount,
               coalesce(p.Paid, 0) + coalesce(y.Pay, 0) as Pay_Amount,
               coalesce(p.Real_Cost, 0) as Real_Cost, coalesce(p.Std_Cost, 0) as Std_Cost
          from Customer c
          left join per p on p.Customer_ID = c.Customer_ID
          left join pays y on y.Customer_ID = c.Customer_ID
         where c.Customer_Type = p_CustomerType
    )
    select f.Customer_ID, f.Customer_No, f.Customer_Name, round(f.Begin_Amount, 6), round(f.Trade_Amount, 6),
           round(f.Pay_Amount, 6), f.Real_Cost, f.Std_Cost
      from figures f
     where not f.Is_Deleted or f.Begin_Amount <> 0 or f.Trade_Amount <> 0 or f.Pay_Amount <> 0
$$;

create or replace function usp_SaleCustomerTotal(p_FromDate timestamp, p_ToDate timestamp)
returns table ("Customer_No" citext, "Customer_Name" citext, "begin_Amount" numeric, "Sale_Out" numeric,
               "Real_Cost" numeric, "Real_Profit" numeric, "Std_Cost" numeric, "Std_Profit" numeric,
               "Pay_In" numeric, "final_Amount" numeric)
language sql
stable
as $$
    select p.Customer_No, p.Customer_Name, p.Begin_Amount, p.Trade_Amount,
           round(p.Real_Cost, 6), round(p.Trade_Amount - p.Real_Cost, 6),
           round(p.Std_Cost, 6), round(p.Trade_Amount - p.Std_Cost, 6),
           p.Pay_Amount, p.Begin_Amount + p.Trade_Amount - p.Pay_Amount
      from udf_PartnerStatistics('客户', 'XF', p_FromDate, p_ToDate) p
     order by p.Customer_No
$$;

create or replace function usp_PurchaseProviderTotal(p_FromDate timestamp, p_ToDate timestamp)
returns table ("Customer_No" citext, "Customer_Name" citext, "begin_Amount" numeric, "Purchase_In" numeric,
               "Pay_Out" numeric, "final_Amount" numeric)
language sql
stable
as $$
    select p.Customer_No, p.Customer_Name, p.Begin_Amount, p.Trade_Amount, p.Pay_Amount,
           p.Begin_Amount + p.Trade_Amount - p.Pay_Amount
      from udf_PartnerStatistics('供应商', 'GS', p_FromDate, p_ToDate) p
     order by p.Customer_No
$$;

create or replace function usp_SaleProductTotal(p_FromDate timestamp, p_ToDate timestamp, p_DeptID varchar)
returns table ("Material_No" citext, "Material_Name" citext, "Color" citext, "Spec" citext, "Unit_Name" citext,
               "Qty" numeric, "Amount" numeric, "Real_Cost" numeric, "Real_Profit" numeric, "Std_Cost" numeric,
               "Std_Profit" numeric)
language sql
stable
as $$
    select t.Material_No, t.Material_Name, l.Color, l.Spec, u.Unit_Name,
           sum(l.Qty), round(sum(l.Amount), 6), round(sum(l.Real_Cost), 6), round(sum(l.Amount - l.Real_Cost), 6),
           round(sum(l.Std_Cost), 6), round(sum(l.Amount - l.Std_Cost), 6)
      from udf_StatisticsLines('XF', p_FromDate, p_ToDate, p_DeptID) l
      left join Material t on t.Material_ID = l.Material_ID
      left join Unit u on u.Unit_ID = t.Unit_ID
     group by l.Material_ID, t.Material_No, t.Material_Name, l.Color, l.Spec, u.Unit_Name
     order by t.Material_No, l.Color, l.Spec
$$;

create or replace function usp_PurchaseMaterialTotal(p_FromDate timestamp, p_ToDate timestamp, p_DeptID varchar)
returns table ("Material_No" citext, "Material_Name" citext, "Color" citext, "Spec" citext, "Unit_Name" citext,
               "Qty" numeric, "Amount" numeric)
language sql
stable
as $$
    select t.Material_No, t.Material_Name, l.Color, l.Spec, u.Unit_Name, sum(l.Qty), round(sum(l.Amount), 6)
      from udf_StatisticsLines('GS', p_FromDate, p_ToDate, p_DeptID) l
      left join Material t on t.Material_ID = l.Material_ID
      left join Unit u on u.Unit_ID = t.Unit_ID
     group by l.Material_ID, t.Material_No, t.Material_Name, l.Color, l.Spec, u.Unit_Name
     order by t.Material_No, l.Color, l.Spec
$$;

-- Stock-in or stock-out documents by their type caption and goods.
create or replace function udf_StoreMoveTotal(p_CodeType varchar, p_FromDate timestamp, p_ToDate timestamp,
                                              p_DeptID varchar)
returns table ("Operate_Type" citext, "Material_No" citext, "Material_Name" citext, "Color" citext, "Spec" citext,
               "Unit_Name" citext, "Qty" numeric, "Real_Cost" numeric, "Std_Cost" numeric)
language sql
stable
as $$
    select l.Operate_Type, t.Material_No, t.Material_Name, l.Color, l.Spec, u.Unit_Name,
           sum(l.Qty), round(sum(l.Real_Cost), 6), round(sum(l.Std_Cost), 6)
      from udf_StatisticsLines(p_CodeType, p_FromDate, p_ToDate, p_DeptID) l
      left join Material t on t.Material_ID = l.Material_ID
      left join Unit u on u.Unit_ID = t.Unit_ID
     group by l.Operate_Type, l.Material_ID, t.Material_No, t.Material_Name, l.Color, l.Spec, u.Unit_Name
     order by l.Operate_Type, t.Material_No, l.Color, l.Spec
$$;

create or replace function usp_StoreInTotal(p_FromDate timestamp, p_ToDate timestamp, p_DeptID varchar)
returns table ("Operate_Type" citext, "Material_No" citext, "Material_Name" citext, "Color" citext, "Spec" citext,
               "Unit_Name" citext, "Qty" numeric, "Real_Cost" numeric, "Std_Cost" numeric)
language sql
stable
as $$
    select * from udf_StoreMoveTotal('RK', p_FromDate, p_ToDate, p_DeptID)
$$;

create or replace function usp_StoreOutTotal(p_FromDate timestamp, p_ToDate timestamp, p_DeptID varchar)
returns table ("Operate_Type" citext, "Material_No" citext, "Material_Name" citext, "Color" citext, "Spec" citext,
               "Unit_Name" citext, "Qty" numeric, "Real_Cost" numeric, "Std_Cost" numeric)
language sql
stable
as $$
    select * from udf_StoreMoveTotal('CK', p_FromDate, p_ToDate, p_DeptID)
$$;

-- Opening stock, stock coming in, stock going out and closing stock of each goods of the
-- warehouse, from the stock rows' histories (StoreMove) by Operate_Date, so that the closing
-- amount is the stock's value at the period's end. A movement into the warehouse counts as
-- income, one out of it as issue; a revaluation (re-pricing, zero crossing) counts as income
-- when it raises the value and as issue when it lowers it, with no quantity. final = opening +
-- income - issue. The opening stock sums the months before the from-date's month (StoreMonth)
-- and the days of that month before it. Goods without stock and without movement are left out.
create or replace function usp_IOSReport(p_FromDate timestamp, p_ToDate timestamp, p_DeptID varchar)
returns table ("Material_No" citext, "Material_Name" citext, "Color" citext, "Spec" citext,
               "Init_Qty" numeric, "Init_Amount" numeric, "In_Qty" numeric, "In_Amount" numeric,
               "Out_Qty" numeric, "Out_Amount" numeric, "Final_Qty" numeric, "Final_Amount" numeric)
language sql
stable
as $$
    with bounds as materialized (
        -- open bounds as infinities, so the date index serves every range
        select coalesce(p_FromDate::date::timestamp, '-infinity') as From_Day,
               coalesce(date_trunc('month', p_FromDate::date), '-infinity') as From_Month,
               coalesce((p_ToDate::date + 1)::timestamp, 'infinity') as End_Day
    ), stock_rows as (
        -- per stock row first: each is then looked up once instead of hashing every stock row
        select x.Store_ID,
               sum(x.Init_Qty) as Init_Qty, sum(x.Init_Amount) as Init_Amount,
               sum(x.In_Qty) as In_Qty, sum(x.In_Amount) as In_Amount,
               sum(x.Out_Qty) as Out_Qty, sum(x.Out_Amount) as Out_Amount
          from (select n.Store_ID, n.Qty as Init_Qty, n.Amount as Init_Amount,
                       0 as In_Qty, 0 as In_Amount, 0 as Out_Qty, 0 as Out_Amount
                  from StoreMonth n, bounds b
                 where n.Month < b.From_Month
                   and (p_DeptID is null or n.Department_ID = p_DeptID)
                union all
                select v.Store_ID, v.Qty, v.Amount + v.Revalue_Amount, 0, 0, 0, 0
                  from StoreMove v, bounds b
                 where v.Operate_Date >= b.From_Month and v.Operate_Date < b.From_Day
                   and (p_DeptID is null or v.Department_ID = p_DeptID)
                union all
                select v.Store_ID, 0, 0,
                       greatest(v.Qty, 0),
                       case when v.Qty > 0 then v.Amount else 0 end + greatest(v.Revalue_Amount, 0),
                       greatest(-v.Qty, 0),
                       case when v.Qty < 0 then -v.Amount else 0 end + greatest(-v.Revalue_Amount, 0)
                  from StoreMove v, bounds b
                 where v.Operate_Date >= b.From_Day and v.Operate_Date < b.End_Day
                   and (p_DeptID is null or v.Department_ID = p_DeptID)) x
         group by x.Store_ID
    ), figures as (
        select s.Material_ID, s.Color, s.Spec,
               sum(r.Init_Qty) as Init_Qty, sum(r.Init_Amount) as Init_Amount,
               sum(r.In_Qty) as In_Qty, sum(r.In_Amount) as In_Amount,
               sum(r.Out_Qty) as Out_Qty, sum(r.Out_Amount) as Out_Amount
          from stock_rows r
          join Store s on s.Store_ID = r.Store_ID
         group by s.Material_ID, s.Color, s.Spec
    )
    select t.Material_No, t.Material_Name, f.Color, f.Spec,
           f.Init_Qty, f.Init_Amount, f.In_Qty, f.In_Amount, f.Out_Qty, f.Out_Amount,
           f.Init_Qty + f.In_Qty - f.Out_Qty, f.Init_Amount + f.In_Amount - f.Out_Amount
      from figures f
      left join Material t on t.Material_ID = f.Material_ID
     where f.Init_Qty <> 0 or f.Init_Amount <> 0 or f.In_Qty <> 0 or f.Out_Qty <> 0
        or f.In_Amount <> 0 or f.Out_Amount <> 0
     -- the order of codes that compare ignoring case, lowered once per row instead of per compare
     order by lower(t.Material_No::text), lower(f.Color::text), lower(f.Spec::text)
$$;
